// Toolbars in docks, headless: arrangement, chevron and wrapping, floating,
// menu bars opened by Alt and buttons clicked, with screenshots.

#include "report/toolbar/ppWKDPopup.h"
#include "report/toolbar/ppWKDToolbar.h"
#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

#include "report/toolbar/ppWKDCommon.h"
#include "report/foundation/ppIniStorage.h"
#include "tests/support/ui/UiHarness.h"

#include <QByteArray>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

// Sets wkisSubmenu in its constructor, so an item of this class opens a popup holding its
// children. The menu tests use it for the headings on a bar, and the linking test uses it as the
// item whose popup follows a link.
class TSubmenuItem : public TppWKCustomItem {
public:
    explicit TSubmenuItem(TComponent* owner) : TppWKCustomItem(owner) { FItemStyle.Include(wkisSubmenu); }
};

// Shared fixture: a form holding an empty top dock and an empty left dock, plus a log of clicked
// captions. googletest builds a new fixture for each test, so docks and log start empty. Toolbars
// and items made by the helper have FForm as their owner, which is why most tests leave them
// undeleted.
class Toolbars : public ::testing::Test {
protected:
    // FLeft gets its position before it gets a parent or a toolbar. The order matters:
    // DocksArrangeRowsAndGrowToThem expects SetPosition to throw on a dock that already holds
    // toolbars. FTop keeps the position a new dock starts with. The form is shown last, once both
    // docks stand on it.
    Toolbars()
    {
        FForm = FApp.App().CreateForm<TForm>();
        FForm->SetBounds(100, 100, 420, 300);
        FTop = new TppWKDock(FForm);
        FTop->SetParent(FForm);
        FLeft = new TppWKDock(FForm);
        FLeft->SetPosition(dpLeft);
        FLeft->SetParent(FForm);
        UiTest::ShowForm(FForm);
    }

    // Builds a toolbar with buttons captioned B1, B2 and so on, and puts it in the dock. Up to
    // three buttons, item i is button i + 1. From four on, a separator takes index 3: with buttons
    // = 4 the items are B1, B2, B3, separator, B4. Tests that pick a button by index use short
    // toolbars for this reason.
    TppWKCustomToolbar* MakeToolbar(TppWKDock* dock, const QString& name, int buttons, int32_t row = 0,
                                    int32_t pos = 0)
    {
        auto* toolbar = new TppWKCustomToolbar(FForm);
        toolbar->SetName(name);
        toolbar->SetText(name);
        for (int i = 0; i < buttons; ++i) {
            if (i == 3)
                toolbar->GetItems()->Add(new TppWKSeparatorItem(FForm));
            auto* item = new TppWKCustomItem(FForm);
            item->SetCaption(QStringLiteral("B%1").arg(i + 1));
            // The caption is read when the click arrives, not when the handler is made, so a test
            // that renamed the item would see the new name in FClicked.
            item->OnClick = [this, item](TObject*) { FClicked.push_back(item->GetCaption()); };
            toolbar->GetItems()->Add(item);
        }
        // Row and position are set before SetParent, so the dock already has them when the toolbar
        // joins it and first arranges it.
        toolbar->SetDockRow(row);
        toolbar->SetDockPos(pos);
        toolbar->SetParent(dock);
        return toolbar;
    }

    // Declared first, so the application exists before the constructor body asks it for a form,
    // and it is destroyed after the other members.
    UiTest::TUiApp FApp;
    TForm* FForm = nullptr;
    TppWKDock* FTop = nullptr;
    TppWKDock* FLeft = nullptr;
    // Captions in the order their clicks ran. Tests compare the whole list, so an extra click or a
    // swapped pair fails as surely as a missing one.
    std::vector<QString> FClicked;
};

} // namespace

TEST_F(Toolbars, ANewToolbarHasItsDefaults)
{
    // Built on the stack with no owner and no parent, so the values checked are the toolbar's own
    // and no dock has had a chance to resize it.
    TppWKCustomToolbar toolbar(nullptr);
    EXPECT_EQ(toolbar.GetWidth(), 23);
    EXPECT_EQ(toolbar.GetHeight(), 22);
    EXPECT_EQ(toolbar.GetShrinkMode(), wksmChevron);
    EXPECT_TRUE(toolbar.GetSystemFont());
    EXPECT_TRUE(toolbar.GetUpdateActions());
    EXPECT_EQ(toolbar.GetChevronItem()->GetHint(), QStringLiteral("More Buttons|"));
}

// Follows one dock from a single shared row to two rows, checking that its height is the sum of
// the row heights and not of the toolbar heights.
TEST_F(Toolbars, DocksArrangeRowsAndGrowToThem)
{
    auto* a = MakeToolbar(FTop, "Padrao", 3);
    // Asks for position 300 on a form 420 wide. The checks below want the toolbar to start at or
    // after the first one's right edge and still end inside the dock, wherever that puts it.
    auto* b = MakeToolbar(FTop, "Formatar", 2, 0, 300);
    UiTest::ProcessEvents();
    EXPECT_EQ(a->GetEffectiveDockRow(), 0);
    EXPECT_EQ(b->GetEffectiveDockRow(), 0);
    EXPECT_EQ(FTop->GetHeight(), a->GetHeight());
    // Left edge greater than the last pixel of the first toolbar: the two may touch but not
    // overlap.
    EXPECT_GT(b->GetLeft(), a->GetLeft() + a->GetWidth() - 1);
    EXPECT_LE(b->GetLeft() + b->GetWidth(), FTop->GetClientWidth());
    auto* c = MakeToolbar(FTop, "Outra", 2, 1);
    UiTest::ProcessEvents();
    EXPECT_EQ(c->GetEffectiveDockRow(), 1);
    // The third toolbar stands alone on row 1, so the dock adds that row's height to the first
    // row's.
    EXPECT_EQ(FTop->GetHeight(), a->GetHeight() + c->GetHeight());
    // An empty dock takes no room; FixAlign keeps one pixel.
    EXPECT_EQ(FLeft->GetWidth(), 0);
    FLeft->SetFixAlign(true);
    EXPECT_EQ(FLeft->GetWidth(), 1);
    // The dock holds three toolbars by now, and changing its position is refused with an
    // exception.
    EXPECT_THROW(FTop->SetPosition(dpBottom), EInvalidOperation);
}

// Puts two eight-button toolbars in a dock too narrow for them, one on each row, and compares the
// two ways of shrinking: hiding buttons behind a chevron, or breaking into more lines.
TEST_F(Toolbars, ChevronAndWrapWhenTheRowIsShort)
{
    auto* chevron = MakeToolbar(FTop, "Chevron", 8);
    auto* wrap = MakeToolbar(FTop, "Wrap", 8, 1);
    // The other toolbar keeps the default wksmChevron, so the shrink mode is what makes the two
    // behave differently.
    wrap->SetShrinkMode(wksmWrap);
    wrap->SetFullSize(true);
    // Narrow enough that eight buttons and a separator do not fit on one line. The checks below
    // depend on that, so a change to the button sizes may call for another width.
    FForm->SetClientSize(160, 200);
    UiTest::ProcessEvents();
    EXPECT_LE(chevron->GetWidth(), FTop->GetClientWidth());
    TppWKView* view = chevron->GetView();
    bool offEdge = false;
    // Looks for at least one viewer marked as off the edge. Which one, and how many, is left open
    // because it depends on the text widths of the font in use.
    for (int32_t i = 0; i < view->GetViewerCount(); ++i)
        offEdge = offEdge || view->GetViewer(i)->GetOffEdge();
    EXPECT_TRUE(offEdge);
    EXPECT_TRUE(chevron->GetChevronItem()->GetEnabled());
    // Wrapping spends height where the chevron spends visibility: the wrapped toolbar has more
    // than one line, the other still has one.
    EXPECT_GT(wrap->GetHeight(), chevron->GetHeight());
    UiTest::SaveScreenshot(FForm, "wrapped-and-chevron");

    // The chevron's popup shows the hidden buttons; choosing one clicks it.
    TppWKItemViewer* chevronViewer = view->Find(chevron->GetChevronItem());
    // The rectangle is taken before the popup opens, and the click goes to its middle.
    const TRect r = chevronViewer->GetBoundsRect();
    // The chevron popup lays its buttons out as a toolbar: Right walks them.
    UiTest::TLoopScript script({[&] {
                                    ASSERT_NE(view->GetOpenViewerWindow(), nullptr);
                                    UiTest::SaveScreenshot(view->GetOpenViewerWindow(), "chevron-popup");
                                },
                                [] { UiTest::Key(Qt::Key_Right); }, [] { UiTest::Key(Qt::Key_Return); }});
    // The script has to exist before this click, because its steps run inside the loop that the
    // press starts. The first step finds the popup open, Right moves to a button and Return
    // chooses it. An ASSERT inside a step leaves that step's lambda, not the test.
    UiTest::Click(chevron, {r.Left + r.Width() / 2, r.Top + r.Height() / 2});
    UiTest::ProcessEvents();
    // Exactly one click must have come through. Which button it was is left open, since that
    // depends on how many were hidden.
    ASSERT_EQ(FClicked.size(), 1u);
}

// In a left dock the view takes the vertical orientation, so the toolbar grows taller than it is
// wide and the dock becomes exactly as wide as its one toolbar.
TEST_F(Toolbars, VerticalDockRotatesItsToolbars)
{
    auto* toolbar = MakeToolbar(FLeft, "Vertical", 4);
    UiTest::ProcessEvents();
    EXPECT_EQ(toolbar->GetView()->GetOrientation(), wkvoVertical);
    EXPECT_GT(toolbar->GetHeight(), toolbar->GetWidth());
    EXPECT_EQ(FLeft->GetWidth(), toolbar->GetWidth());
    UiTest::SaveScreenshot(FForm, "vertical-dock");
}

// Pins down when OnClick runs. The press enters the toolbar's loop, the script's release ends it,
// and MouseDown returns with the click still waiting. The handler runs once events are processed,
// outside the loop.
TEST_F(Toolbars, ClickingAButtonRunsItsClickAfterTheLoop)
{
    auto* toolbar = MakeToolbar(FTop, "Padrao", 3);
    UiTest::ProcessEvents();
    // With three buttons there is no separator, so viewer 1 is B2.
    TppWKItemViewer* second = toolbar->GetView()->GetViewer(1);
    const TRect r = second->GetBoundsRect();
    const TPoint p{r.Left + r.Width() / 2, r.Top + r.Height() / 2};
    UiTest::TLoopScript script({[&] { UiTest::MouseUp(toolbar, p); }});
    UiTest::MouseMove(toolbar, p);
    UiTest::MouseDown(toolbar, p);
    // MouseDown has returned, so the release has already been handled, yet no handler has run. A
    // click run straight from the loop would fail here.
    EXPECT_TRUE(FClicked.empty());
    UiTest::ProcessEvents();
    EXPECT_EQ(FClicked, std::vector<QString>{"B2"});
}

// A fast second press must count as another click on the same button, not as the double click that
// floats a docked toolbar.
TEST_F(Toolbars, AQuickSecondClickOnAButtonClicksAgain)
{
    auto* toolbar = MakeToolbar(FTop, "Rapida", 3);
    UiTest::ProcessEvents();
    const TRect r = toolbar->GetView()->GetViewer(1)->GetBoundsRect();
    const TPoint p{r.Left + r.Width() / 2, r.Top + r.Height() / 2};
    // Each press enters the toolbar's loop, which the release ends.
    UiTest::TLoopScript script({[&] { UiTest::MouseUp(toolbar, p); }, [&] { UiTest::MouseUp(toolbar, p); }});
    UiTest::MouseMove(toolbar, p);
    UiTest::DoubleClick(toolbar, p);
    UiTest::ProcessEvents();
    // The extra parentheses are needed: the preprocessor does not see braces as grouping, so the
    // comma between the two strings would otherwise split the macro's arguments.
    EXPECT_EQ(FClicked, (std::vector<QString>{"B2", "B2"}));
    EXPECT_TRUE(toolbar->GetDocked()) << "a double click on a button does not float the toolbar";
}

// Drives a menu bar by keyboard from start to end: Alt and a letter open the first menu, Right
// moves on to its neighbour, and Return runs the item there.
TEST_F(Toolbars, MenuBarOpensWithAltAndArrowsWalkTheMenus)
{
    auto* bar = new TppWKCustomToolbar(FForm);
    // One call changes several properties, as the next three checks show: the bar takes the full
    // row, wraps when short of room and loses its close button. A caller wanting other values has
    // to set them afterwards.
    bar->SetMenuBar(true);
    EXPECT_TRUE(bar->GetFullSize());
    EXPECT_EQ(bar->GetShrinkMode(), wksmWrap);
    EXPECT_FALSE(bar->GetCloseButton());
    auto* file = new TSubmenuItem(FForm);
    file->SetCaption("&Arquivo");
    auto* edit = new TSubmenuItem(FForm);
    edit->SetCaption("&Editar");
    bar->GetItems()->Add(file);
    bar->GetItems()->Add(edit);
    auto* open = new TppWKCustomItem(FForm);
    open->SetCaption("&Abrir");
    // Abrir logs its click so that a wrong turn shows up: if Right failed to leave the first menu,
    // Return would put "Abrir" in the list instead of "Copiar".
    open->OnClick = [this](TObject*) { FClicked.push_back("Abrir"); };
    file->Add(open);
    auto* copy = new TppWKCustomItem(FForm);
    copy->SetCaption("&Copiar");
    copy->OnClick = [this](TObject*) { FClicked.push_back("Copiar"); };
    edit->Add(copy);
    bar->SetParent(FTop);
    UiTest::ProcessEvents();
    TppWKView* view = bar->GetView();
    // The steps run in order while the menu loop is active: check that Arquivo is open, press
    // Right, check that Editar is open, press Return. Each check has a step of its own because it
    // has to see the state the key before it left behind.
    UiTest::TLoopScript script({[&] { EXPECT_EQ(view->GetOpenViewer(), view->Find(file)); },
                                [] { UiTest::Key(Qt::Key_Right); },
                                [&] { EXPECT_EQ(view->GetOpenViewer(), view->Find(edit)); },
                                [] { UiTest::Key(Qt::Key_Return); }});
    // Alt+A: the platform offers the unhandled Alt+letter to the menu bar.
    EXPECT_NE(FForm->Perform(WM_SYSCOMMAND, SC_KEYMENU, 'a'), 0);
    UiTest::ProcessEvents();
    // Like a button's click, the menu item's handler runs after the loop, which is why events are
    // processed before this check.
    EXPECT_EQ(FClicked, std::vector<QString>{"Copiar"});
}

// The message goes to the form while the bar floats in a window of its own, so the form has to
// reach it by way of the dock it came from.
TEST_F(Toolbars, AFloatingMenuBarStillHearsAltAndALetterThroughItsDock)
{
    auto* bar = new TppWKCustomToolbar(FForm);
    bar->SetMenuBar(true);
    auto* file = new TSubmenuItem(FForm);
    file->SetCaption("&Arquivo");
    bar->GetItems()->Add(file);
    auto* open = new TppWKCustomItem(FForm);
    open->SetCaption("&Abrir");
    open->OnClick = [this](TObject*) { FClicked.push_back("Abrir"); };
    file->Add(open);
    // The bar is docked before it floats, so it has a dock through which the form's key message
    // can still find it.
    bar->SetParent(FTop);
    bar->SetFloatingPosition({300, 300});
    bar->SetFloating(true);
    UiTest::ProcessEvents();
    ASSERT_TRUE(bar->GetFloating());
    TppWKView* view = bar->GetView();
    UiTest::TLoopScript script({[&] { EXPECT_EQ(view->GetOpenViewer(), view->Find(file)); },
                                [] { UiTest::Key(Qt::Key_Return); }});
    EXPECT_NE(FForm->Perform(WM_SYSCOMMAND, SC_KEYMENU, 'a'), 0);
    UiTest::ProcessEvents();
    // Without this check the test could pass too easily: an expectation inside a step that never
    // ran would report nothing.
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(FClicked, std::vector<QString>{"Abrir"});
    // A menu bar no longer is not offered the keys.
    bar->SetMenuBar(false);
    // The caption still holds the letter a, so the lost menu bar flag alone makes the answer zero,
    // meaning the key was not taken.
    EXPECT_EQ(FForm->Perform(WM_SYSCOMMAND, SC_KEYMENU, 'a'), 0);
}

namespace {

// A menu bar in the top dock with one menu, "&Arquivo", whose underlines
// hide until the keyboard asks for them.
class MenuBarKeys : public Toolbars {
protected:
    MenuBarKeys()
    {
        // Set before SetMenuBar, since a bar's underlines start out shown or hidden according to
        // this setting. Set afterwards, the bar could start with them showing and the tests'
        // starting state would be wrong.
        ppWKSystemSettings().KeyboardCuesAlwaysShown = false;
        FBar = new TppWKCustomToolbar(FForm);
        FBar->SetMenuBar(true);
        FFile = new TSubmenuItem(FForm);
        FFile->SetCaption("&Arquivo");
        FBar->GetItems()->Add(FFile);
        // A child with no caption is enough: it gives the menu something to open, and no test
        // chooses it.
        FFile->Add(new TppWKCustomItem(FForm));
        FBar->SetParent(FTop);
        UiTest::ProcessEvents();
    }
    // The settings are shared by the whole process, so they go back to what they were, or later
    // tests would inherit hidden underlines.
    ~MenuBarKeys() override { ppWKSystemSettings() = FSavedSettings; }

    // Reads the view's state, which tells what is showing now. This is separate from the style
    // vsUseHiddenAccels, which allows hiding.
    bool AccelsShown() const { return FBar->GetView()->GetState().Contains(vsShowAccels); }

    // A copy taken by a member initialiser, which runs before the constructor body changes the
    // setting. Moving this into the body after that change would save the wrong value.
    const TppWKSystemSettings FSavedSettings = ppWKSystemSettings();
    TppWKCustomToolbar* FBar = nullptr;
    TSubmenuItem* FFile = nullptr;
};

} // namespace

// Alt with a letter that opens nothing on a menu bar beeps and is taken;
// "-" (a child window's system menu) is left to others without a sound.
TEST_F(MenuBarKeys, AKeyThatOpensNothingBeeps)
{
    // A disabled item whose letter does exist on the bar. It separates "no item has this letter"
    // from "the item cannot be opened"; both must beep.
    auto* off = new TppWKCustomItem(FForm);
    off->SetCaption("&Desligado");
    off->SetEnabled(false);
    FBar->GetItems()->Add(off);
    // An ordinary toolbar on the second row, needed as a control other than the bar that can hold
    // the mouse capture.
    auto* plain = MakeToolbar(FTop, "Plain", 2, 1);
    UiTest::ProcessEvents();
    // One row for each situation. Result is what the message returns: 1 when the bar takes the
    // key, 0 when it leaves it to others. In these rows a beep and a 1 go together, so a key is
    // either refused aloud or passed on in silence.
    const struct {
        const char* Name;
        char16_t Key;
        bool MenuBar;
        bool Captured;
        bool Beeps;
        intptr_t Result;
    } cases[] = {
        {"a letter no item has", u'z', true, false, true, 1},
        {"a disabled item's letter", u'd', true, false, true, 1},
        {"the minus key", u'-', true, false, false, 0},
        {"space", u' ', true, false, false, 0},
        {"a letter while the mouse is captured", u'z', true, true, false, 0},
        {"a letter on a toolbar that is no menu bar", u'z', false, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Set on every round, because the last row turns the flag off and a row added after it
        // must not inherit that.
        FBar->SetMenuBar(c.MenuBar);
        if (c.Captured)
            SetCaptureControl(plain);
        // The counter runs on for the life of the process, so each row compares the difference and
        // not the total.
        const int32_t beeps = MessageBeepCount();
        EXPECT_EQ(FBar->Perform(WM_SYSCOMMAND, SC_KEYMENU, c.Key), c.Result);
        EXPECT_EQ(MessageBeepCount() - beeps, c.Beeps ? 1 : 0);
        // Gives up the capture before the next row. Left in place, it would make the following
        // rows answer like the captured one.
        SetCaptureControl(nullptr);
    }
    // The last row left the bar as an ordinary toolbar, and the part below needs a menu bar again.
    FBar->SetMenuBar(true);
    TppWKView* view = FBar->GetView();
    // The first step checks that the menu opened; the two Escapes then bring the keyboard loop to
    // an end, so that Perform can return.
    UiTest::TLoopScript script({[&] { EXPECT_EQ(view->GetOpenViewer(), view->Find(FFile)); },
                                [] { UiTest::Key(Qt::Key_Escape); }, [] { UiTest::Key(Qt::Key_Escape); }});
    const int32_t beeps = MessageBeepCount();
    // The result is 1 here too, the same as for a letter that beeps. The beep count is what tells
    // a menu that opened from a letter refused.
    EXPECT_EQ(FBar->Perform(WM_SYSCOMMAND, SC_KEYMENU, 'a'), 1);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(MessageBeepCount(), beeps) << "a letter that opened its menu";
}

// Alt as a dialog key shows a menu bar's underlines; other dialog keys and
// toolbars that are no menu bar are left as they are.
TEST_F(MenuBarKeys, AltAsADialogKeyShowsTheUnderlines)
{
    // The starting state has to be hidden underlines, or the checks that follow would show
    // nothing.
    ASSERT_FALSE(AccelsShown());
    // Sent to the form, not the bar, so the test also covers the way the form passes the key on
    // through the dock.
    FForm->Perform(CM_DIALOGKEY, VK_RETURN);
    EXPECT_FALSE(AccelsShown()) << "Enter";
    FForm->Perform(CM_DIALOGKEY, VK_MENU);
    EXPECT_TRUE(AccelsShown()) << "Alt, through the form and the dock";
    // A plain toolbar that hides its underlines too.
    FBar->SetMenuBar(false);
    TppWKView* view = FBar->GetView();
    // The Alt sent above has already shown the underlines, so both the style and the hidden state
    // are set by hand here. The toolbar then differs from the earlier menu bar in its flag alone.
    view->SetStyle(view->GetStyle() + TppWKViewStyle{vsUseHiddenAccels});
    view->SetAccelsVisibility(false);
    ASSERT_FALSE(AccelsShown());
    FForm->Perform(CM_DIALOGKEY, VK_MENU);
    EXPECT_FALSE(AccelsShown()) << "a toolbar that is no menu bar";
}

// A dock without toolbars takes no room at run time. While its form is being designed it keeps a
// visible strip with a dotted edge.
TEST_F(Toolbars, ADockOnAFormBeingDesignedShowsADottedOutline)
{
    auto* dock = new TppWKDock(FForm);
    dock->SetPosition(dpBottom);
    dock->SetParent(FForm);
    dock->SetDesigning(true);
    // Arranges again after the design flag changes, so that the dock takes its design-time size.
    dock->ArrangeToolbars();
    UiTest::ProcessEvents();
    // An ASSERT, because the pixels read below exist only if the dock has a height.
    ASSERT_EQ(dock->GetHeight(), 9);
    const QImage shot = UiTest::Grab(dock);
    int shadow = 0;
    // Walks the top pixel row and counts those in the shadow colour; each comparison adds 0 or 1.
    for (int32_t x = 0; x < dock->GetWidth(); ++x)
        shadow += UiTest::PixelColor(shot, x, 0) == ColorToRGB(clBtnShadow);
    // Dotted: every other pixel of the edge.
    EXPECT_GT(shadow, dock->GetWidth() / 3);
    // The limits leave room for where the dots begin. In a dock 400 pixels wide, every other pixel
    // gives 200, while the count must lie above 133 and below 268. A solid line of 400 or no line
    // at all falls outside.
    EXPECT_LT(shadow, dock->GetWidth() * 2 / 3 + 2);
}

// A dock at the bottom or right has to grow inwards. Its height and its top change together:
// growing from 0 to h must move the top up by h, and the same holds for width and left.
TEST_F(Toolbars, BottomAndRightDocksKeepTheirFarEdgeAsTheyGrow)
{
    auto* bottom = new TppWKDock(FForm);
    bottom->SetPosition(dpBottom);
    bottom->SetParent(FForm);
    auto* right = new TppWKDock(FForm);
    right->SetPosition(dpRight);
    right->SetParent(FForm);
    UiTest::ProcessEvents();
    // The far edges are noted while both docks are empty, so the comparison covers the whole
    // growth from nothing.
    const int32_t bottomEdge = bottom->GetTop() + bottom->GetHeight();
    const int32_t rightEdge = right->GetLeft() + right->GetWidth();
    // The form's own alignment held off: the dock's growth alone decides.
    FForm->DisableAlign();
    // No events are processed between here and the checks, so the docks must resize and move while
    // the toolbars are being parented.
    MakeToolbar(bottom, "Baixo", 3);
    MakeToolbar(right, "Direita", 3);
    EXPECT_GT(bottom->GetHeight(), 0);
    EXPECT_GT(right->GetWidth(), 0);
    EXPECT_EQ(bottom->GetTop() + bottom->GetHeight(), bottomEdge);
    EXPECT_EQ(right->GetLeft() + right->GetWidth(), rightEdge);
    // Pairs with DisableAlign above; without it the form would go on holding back its alignment.
    FForm->EnableAlign();
}

// Follows the mouse from one item to another and checks what the viewer under it decides: the hint
// text, the cursor and the coordinates it is given.
TEST_F(Toolbars, TheButtonUnderTheMouseGivesTheHintAndTheCursor)
{
    // A viewer that asks for the hand cursor and records the points passed to it, so the test can
    // see which coordinates reach a viewer.
    class THandViewer : public TppWKItemViewer {
    public:
        using TppWKItemViewer::TppWKItemViewer;
        void CursorAt(const TPoint&, TCursor& cursor) override { cursor = crHandPoint; }
        void PointerMove(int32_t x, int32_t y) override { Moves.push_back({x, y}); }
        std::vector<TPoint> Moves;
    };
    class THandItem : public TppWKCustomItem {
    public:
        using TppWKCustomItem::TppWKCustomItem;
        // Hands the view a viewer of the test's own type. The static_cast to THandViewer further
        // down is valid because of this override.
        std::unique_ptr<TppWKItemViewer> CreateItemViewer(TppWKView* view, int32_t groupLevel) override
        {
            return std::make_unique<THandViewer>(view, this, groupLevel);
        }
    };
    auto* toolbar = MakeToolbar(FTop, "Padrao", 2);
    auto* hand = new THandItem(FForm);
    hand->SetCaption("Site");
    toolbar->GetItems()->Add(hand);
    toolbar->SetShowHint(true);
    UiTest::ProcessEvents();
    // With no pause, processing events once after the mouse moves is enough for the hint to
    // appear, and the test needs no waiting.
    FApp.App().SetHintPause(0);
    TppWKView* view = toolbar->GetView();
    const TRect first = view->GetViewer(0)->GetBoundsRect();
    UiTest::MouseMove(toolbar, {first.Left + 3, first.Top + 3});
    UiTest::ProcessEvents();
    // No hint of its own: the caption makes one.
    THintWindow* hint = FApp.App().GetHintWindow();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->GetCaption(), "B1");
    EXPECT_EQ(toolbar->Widget()->cursor().shape(), Qt::ArrowCursor);
    const TRect site = view->Find(hand)->GetBoundsRect();
    // The offsets differ, 4 across and 5 down, so swapped coordinates would be caught as well.
    UiTest::MouseMove(toolbar, {site.Left + 4, site.Top + 5});
    UiTest::ProcessEvents();
    EXPECT_EQ(toolbar->Widget()->cursor().shape(), Qt::PointingHandCursor);
    const auto& moves = static_cast<THandViewer*>(view->Find(hand))->Moves;
    ASSERT_FALSE(moves.empty());
    // The viewer gets the point measured from its own corner: the mouse at (Left + 4, Top + 5) in
    // the toolbar arrives as (4, 5).
    EXPECT_EQ(moves.back(), (TPoint{4, 5}));
    // Showing hints and the colour reach the view.
    EXPECT_TRUE(view->GetStyle().Contains(vsAlwaysShowHints));
    toolbar->SetShowHint(false);
    EXPECT_FALSE(view->GetStyle().Contains(vsAlwaysShowHints));
    toolbar->SetColor(clInfoBk);
    EXPECT_EQ(view->GetBackgroundColor(), clInfoBk);
}

// Uses a second form to take the activation away, then presses the floating toolbar three ways:
// with the right button, with the left on a button, and with ActivateParent turned off.
TEST_F(Toolbars, PressingAFloatingToolbarActivatesItsForm)
{
    auto* toolbar = MakeToolbar(FTop, "Flutuante", 3);
    toolbar->SetFloatingPosition({600, 500});
    toolbar->SetFloating(true);
    auto* other = FApp.App().CreateForm<TForm>();
    other->SetBounds(500, 100, 200, 150);
    UiTest::ShowForm(other);
    // The second form must really have taken the activation, or the later checks would pass
    // without the press doing anything.
    ASSERT_FALSE(FForm->GetActive());
    const TRect button = toolbar->GetView()->GetViewer(0)->GetBoundsRect();
    const TPoint onButton{button.Left + 3, button.Top + 3};
    // The right button activates the form without clicking the item: the list checked further down
    // holds a single B1, which comes from the left press.
    UiTest::MouseDown(toolbar, onButton, Qt::RightButton);
    UiTest::MouseUp(toolbar, onButton, Qt::RightButton);
    // Activation may arrive some time after the press, so the test waits for it instead of looking
    // once.
    EXPECT_TRUE(UiTest::WaitUntil([this] { return FForm->GetActive(); }));
    // A click on a button still clicks it, whichever form was active.
    UiTest::ShowForm(other);
    {
        // The block ends the script's life before the last part, whose presses need no release
        // from a script.
        UiTest::TLoopScript script({[&] { UiTest::MouseUp(toolbar, onButton); }});
        UiTest::MouseDown(toolbar, onButton);
        UiTest::ProcessEvents();
    }
    EXPECT_EQ(FClicked, std::vector<QString>{"B1"});
    EXPECT_TRUE(FForm->GetActive());
    // Without ActivateParent the other form stays active.
    UiTest::ShowForm(other);
    // The same press as the first one, so the property alone accounts for the other form staying
    // active.
    toolbar->SetActivateParent(false);
    UiTest::MouseDown(toolbar, onButton, Qt::RightButton);
    UiTest::MouseUp(toolbar, onButton, Qt::RightButton);
    UiTest::ProcessEvents();
    EXPECT_TRUE(other->GetActive());
}

// A menu bar hides its underlines until the keyboard asks for them only where
// the desktop says so; with no such setting to read, they always show.
TEST_F(Toolbars, MenuBarUnderlinesFollowTheKeyboardCueSetting)
{
    // Checked before the setting is touched: the bar shows its underlines with the settings as
    // they stand.
    auto* plain = new TppWKCustomToolbar(FForm);
    plain->SetMenuBar(true);
    EXPECT_TRUE(plain->GetView()->GetState().Contains(vsShowAccels));
    delete plain;
    // Plain auto drops any reference, so this is a copy and stays as it was while the loop changes
    // the shared settings.
    const auto saved = ppWKSystemSettings();
    for (const bool alwaysShown : {true, false}) {
        // Comes before the bar is made, because the bar's starting state follows the setting as it
        // is at that time.
        ppWKSystemSettings().KeyboardCuesAlwaysShown = alwaysShown;
        auto* bar = new TppWKCustomToolbar(FForm);
        bar->SetMenuBar(true);
        EXPECT_EQ(bar->GetView()->GetState().Contains(vsShowAccels), alwaysShown) << alwaysShown;
        // Asking for the underlines directly shows them under either setting; the setting decides
        // how they start, not whether they can be shown.
        bar->GetView()->SetAccelsVisibility(true);
        EXPECT_TRUE(bar->GetView()->GetState().Contains(vsShowAccels)) << alwaysShown;
        delete bar;
    }
    // The checks above are EXPECTs, which do not leave the test when they fail, so a failed check
    // still lets the settings be restored.
    ppWKSystemSettings() = saved;
}

// Takes one floating toolbar through a chain of states. Each step starts from the one before, so a
// step added or removed in the middle changes what the later ones test.
TEST_F(Toolbars, FloatingToolbarsHideWithTheirFormAndTheProgram)
{
    auto* toolbar = MakeToolbar(FTop, "Flutuante", 3);
    toolbar->SetFloatingPosition({500, 300});
    toolbar->SetFloating(true);
    UiTest::ProcessEvents();
    TppWKFloatingWindowParent* floating = toolbar->GetFloatParent();
    ASSERT_NE(floating, nullptr);
    EXPECT_TRUE(floating->GetVisible());
    // Makes a change, lets the resulting events run and reports whether the floating window shows.
    // The expectation stays with the caller, so a failure names the step it belongs to.
    auto shownWhen = [&](const std::function<void()>& change) {
        change();
        UiTest::ProcessEvents();
        return floating->GetVisible();
    };
    // Another program active: hidden, or shown with an inactive caption.
    EXPECT_FALSE(shownWhen([] { UiTest::DeactivateApplication(); }));
    EXPECT_TRUE(shownWhen([&] { UiTest::ShowForm(FForm); }));
    // From here on, leaving the program no longer hides the window; it marks its caption inactive
    // instead, and coming back clears that mark.
    toolbar->SetHideWhenInactive(false);
    EXPECT_TRUE(shownWhen([] { UiTest::DeactivateApplication(); }));
    EXPECT_TRUE(toolbar->GetInactiveCaption());
    EXPECT_TRUE(shownWhen([&] { UiTest::ShowForm(FForm); }));
    EXPECT_FALSE(toolbar->GetInactiveCaption());
    // With its form minimised or hidden.
    EXPECT_FALSE(shownWhen([&] { FForm->SetWindowState(wsMinimized); }));
    EXPECT_TRUE(shownWhen([&] { FForm->SetWindowState(wsNormal); }));
    EXPECT_FALSE(shownWhen([&] { FForm->SetVisible(false); }));
    EXPECT_TRUE(shownWhen([&] { UiTest::ShowForm(FForm); }));
    // Over all forms, it stays when its form hides; hidden itself, it stays hidden.
    toolbar->SetFloatingMode(fmOnTopOfAllForms);
    EXPECT_TRUE(shownWhen([&] { FForm->SetWindowState(wsMinimized); }));
    // The form comes back before the toolbar itself is hidden, so that the next check has one
    // possible cause.
    FForm->SetWindowState(wsNormal);
    EXPECT_FALSE(shownWhen([&] { toolbar->SetVisible(false); }));
    // Showing the form brings back a window hidden on the form's account, but not a toolbar whose
    // own Visible is false.
    EXPECT_FALSE(shownWhen([&] { UiTest::ShowForm(FForm); }));
    // Asked to close (Alt+F4), the floating window closes its form instead.
    toolbar->SetVisible(true);
    bool formClosed = false;
    // Answering caNone keeps the form open, so the test can go on to look at the toolbar after the
    // request.
    FForm->OnClose = [&](TObject*, TCloseAction& action) {
        formClosed = true;
        action = caNone;
    };
    floating->Perform(WM_CLOSE);
    EXPECT_TRUE(formClosed);
    // The close request went to the form, so the toolbar itself must be unaffected by it.
    EXPECT_TRUE(toolbar->GetVisible());
}

// With smooth dragging off, the toolbar stays docked during the drag and a hollow frame follows
// the mouse. The same drag is run twice, ended first by Escape and then by releasing the button.
TEST_F(Toolbars, AnOutlineDragMovesOnlyAFrameUntilTheButtonIsReleased)
{
    auto* toolbar = MakeToolbar(FTop, "Contorno", 3);
    toolbar->SetSmoothDrag(false);
    UiTest::ProcessEvents();
    // Taken before the first drag, as the place the toolbar must keep during both drags and after
    // the cancelled one.
    const TRect docked = toolbar->GetBoundsRect();
    // Finds the outline among the top-level windows as the one that has a window region and is not
    // a form. It returns null when there is none, which is how the test sees that the frame has
    // gone.
    auto outlineWindow = []() -> TWinControl* {
        for (TWinControl* w : UiTest::TopLevelWindows())
            if (w->GetWindowRegion() && !dynamic_cast<TForm*>(w))
                return w;
        return nullptr;
    };
    // Filled in while the frame exists, since after the drag there is nothing left to measure.
    TRect outlined;
    // Runs one drag. BeginMoving stays in its loop while the script moves the mouse, examines the
    // frame and then calls finish, so finish has to end the drag or the loop would go on.
    auto dragOut = [&](const std::function<void()>& finish) {
        UiTest::TLoopScript script({[&] { UiTest::MouseMove(FForm, {250, 200}); },
                                    [&] {
                                        // A frame as thick as the floating border, hollow;
                                        // the toolbar has not moved.
                                        TWinControl* w = outlineWindow();
                                        ASSERT_NE(w, nullptr);
                                        outlined = w->GetBoundsRect();
                                        const TRegion* frame = w->GetWindowRegion();
                                        // The frame's thickness fixes the pixels tested. With a
                                        // border of 4, pixel 3 belongs to the frame, pixel 4 is
                                        // already hollow, and so is the middle.
                                        const int32_t border = toolbar->GetFloatingBorderSize().X;
                                        EXPECT_TRUE(frame->Contains(border - 1, w->GetHeight() / 2));
                                        EXPECT_FALSE(frame->Contains(border, w->GetHeight() / 2));
                                        EXPECT_FALSE(frame->Contains(w->GetWidth() / 2, w->GetHeight() / 2));
                                        EXPECT_EQ(toolbar->GetBoundsRect(), docked);
                                        EXPECT_TRUE(toolbar->GetDocked());
                                    },
                                    finish});
        // Grabbed by its drag handle, left of the client area.
        toolbar->BeginMoving(-4, 5);
    };
    // Escape: the toolbar stays where it was and the outline goes.
    dragOut([] { UiTest::Key(Qt::Key_Escape); });
    UiTest::ProcessEvents();
    EXPECT_TRUE(toolbar->GetDocked());
    EXPECT_EQ(toolbar->GetBoundsRect(), docked);
    EXPECT_EQ(outlineWindow(), nullptr);
    // Released: it floats where the outline was.
    dragOut([&] { UiTest::MouseUp(FForm, {250, 200}); });
    UiTest::ProcessEvents();
    ASSERT_TRUE(toolbar->GetFloating());
    // The window must open exactly where the last outline stood; a toolbar placed afresh from the
    // mouse could differ from what the user was shown.
    EXPECT_EQ(toolbar->GetFloatParent()->GetBoundsRect().TopLeft(), outlined.TopLeft());
    EXPECT_EQ(outlineWindow(), nullptr);
}

// A chevron popup passes priority on to the toolbar by viewer position. A position the toolbar
// lacks must be ignored and not read past the end of its viewers.
TEST_F(Toolbars, PriorityFromAChevronPopupReachesOnlyTheToolbarsOwnViewers)
{
    auto* toolbar = MakeToolbar(FTop, "Prioridade", 3);
    TppWKView* bar = toolbar->GetView();
    // A chevron popup showing more entries than the toolbar has viewers.
    auto* longer = new TppWKRootItem(FForm);
    for (int i = 0; i < 6; ++i)
        longer->Add(new TppWKCustomItem(FForm));
    TppWKView popup(nullptr, nullptr, longer, FForm, true, false, false);
    // This link is what makes the popup's priority reach the toolbar's view.
    popup.SetChevronParentView(bar);
    popup.RecreateAllViewers();
    // The list is copied, so the next check compares it with the state before the call.
    const auto before = bar->GetPriorityList();
    // Position 5 exists in the popup, which has six entries, but not in the three-button toolbar.
    popup.GivePriority(popup.GetViewer(5));
    EXPECT_EQ(bar->GetPriorityList(), before);
    // Within the toolbar's viewers it promotes the viewer at the same place.
    popup.GivePriority(popup.GetViewer(1));
    ASSERT_FALSE(bar->GetPriorityList().empty());
    // Viewers the toolbar keeps at its front shift the match. With none there, popup viewer 1 is
    // the toolbar's viewer 1; with one there, it is viewer 2. The viewer found goes to the head of
    // the list.
    EXPECT_EQ(bar->GetPriorityList().front(), bar->GetViewer(1 + bar->GetInternalViewersAtFront()));
}

TEST_F(Toolbars, TheFrameShowsTheToolbarsContextMenu)
{
    auto* toolbar = MakeToolbar(FTop, "Contexto", 3);
    auto* menu = new TppWKPopupMenu(FForm);
    auto* hide = new TppWKCustomItem(FForm);
    hide->SetCaption("Ocultar");
    menu->GetItems()->Add(hide);
    toolbar->SetPopupMenu(menu);
    UiTest::ProcessEvents();
    // A negative x lies left of the client area, on the frame. The point is turned into screen
    // coordinates because that is what the non-client message carries.
    const TPoint handle = toolbar->ClientToScreen({-4, 5});
    TRect opened;
    // The popup exists only while the menu's loop runs, so its bounds are copied in the first step
    // and Escape then closes it.
    UiTest::TLoopScript script({[&] {
                                    for (TWinControl* w : UiTest::TopLevelWindows())
                                        if (dynamic_cast<TppWKPopupWindow*>(w))
                                            opened = w->GetBoundsRect();
                                },
                                [] { UiTest::Key(Qt::Key_Escape); }});
    toolbar->Perform(WM_NCRBUTTONUP, static_cast<uintptr_t>(HT_WK_DRAG), PointToLParam(handle));
    // The menu's top left corner is the very point of the click. If no popup had opened, the
    // rectangle would have kept its starting value.
    EXPECT_EQ(opened.TopLeft(), handle);
}

// The action's OnUpdate copies a local flag into Enabled, so the test can change the flag and see
// whether an idle round carried it through to the item.
TEST_F(Toolbars, IdleUpdatesTheActionsOfTheItemsShown)
{
    auto* toolbar = MakeToolbar(FTop, "Acoes", 1);
    auto* action = new TAction(FForm);
    bool allowed = true;
    action->OnUpdate = [&](TObject*) { action->SetEnabled(allowed); };
    auto* save = new TppWKCustomItem(FForm);
    save->SetAction(action);
    toolbar->GetItems()->Add(save);
    UiTest::Idle();
    EXPECT_TRUE(save->GetEnabled());
    allowed = false;
    UiTest::Idle();
    EXPECT_FALSE(save->GetEnabled());
    // Without action updates the item keeps what it has.
    toolbar->SetUpdateActions(false);
    allowed = true;
    // The flag says enabled again, but nothing on the toolbar asks the action to update, so the
    // item stays disabled.
    UiTest::Idle();
    EXPECT_FALSE(save->GetEnabled());
}

// Checks the ways the raised look of the close button can end: the mouse goes to another part of
// the frame, out of the toolbar, or into its items.
TEST_F(Toolbars, TheDockedCloseButtonRisesUnderTheMouseAndAMovedFloatingWindowTellsOfIt)
{
    auto* toolbar = MakeToolbar(FTop, "Fechar", 3);
    toolbar->SetCloseButtonWhenDocked(true);
    UiTest::ProcessEvents();
    const TPoint box = toolbar->ClientToScreen({-8, 4});
    // The inner call asks the toolbar what lies at the point and the outer one passes that answer
    // on, as the window system does. The check after it therefore also shows that the point
    // belongs to the close button.
    toolbar->Perform(WM_NCMOUSEMOVE, toolbar->Perform(WM_NCHITTEST, 0, PointToLParam(box)), PointToLParam(box));
    EXPECT_TRUE(toolbar->GetCloseButtonHover());
    // The point is the same as before and only the hit code differs, so the code decides the hover
    // and not the coordinates.
    toolbar->Perform(WM_NCMOUSEMOVE, static_cast<uintptr_t>(HT_WK_DRAG), PointToLParam(box));
    EXPECT_FALSE(toolbar->GetCloseButtonHover());
    toolbar->Perform(WM_NCMOUSEMOVE, static_cast<uintptr_t>(HT_WK_CLOSE), PointToLParam(box));
    toolbar->Perform(CM_MOUSELEAVE, 0, PointerToParam(toolbar));
    EXPECT_FALSE(toolbar->GetCloseButtonHover());
    // Moving from the button straight into the toolbar's items leaves it too.
    toolbar->Perform(WM_NCMOUSEMOVE, static_cast<uintptr_t>(HT_WK_CLOSE), PointToLParam(box));
    UiTest::MouseMove(toolbar, {4, 4});
    EXPECT_FALSE(toolbar->GetCloseButtonHover());
    int moves = 0;
    toolbar->SetFloatingPosition({300, 300});
    toolbar->SetFloating(true);
    // Assigned after the toolbar floats, so the moves made while floating are not counted.
    toolbar->OnMove = [&](TObject*) { ++moves; };
    // Position changes in both directions while the size stays, and that must count as one move.
    toolbar->GetFloatParent()->SetBounds(320, 310, toolbar->GetFloatParent()->GetWidth(),
                                         toolbar->GetFloatParent()->GetHeight());
    EXPECT_EQ(moves, 1);
}

// Probes both sides of each edge of the close button, so an error of one pixel in any direction
// fails a row.
TEST_F(Toolbars, InAVerticalDockTheCloseButtonEndsTwoPixelsPastTheClientArea)
{
    auto* toolbar = MakeToolbar(FLeft, "Vertical", 3);
    toolbar->SetCloseButtonWhenDocked(true);
    UiTest::ProcessEvents();
    // The button's side is 11 pixels. With a client width of 23 it covers X from 14 to 24 and Y
    // from 3 to 13, while 13 and 25 across and 2 and 14 down belong to the drag area.
    const int32_t size = 14 - 3;
    const int32_t clientWidth = toolbar->GetClientWidth();
    const TRect nc = toolbar->GetNCMargins();
    // The window's top left corner on the screen, found by stepping back from the client origin
    // over the frame. The X and Y of the cases count from here, not from the client area.
    const TPoint window = toolbar->ClientToScreen({-nc.Left, -nc.Top});
    struct Case {
        int32_t X;
        int32_t Y;
        intptr_t Hit;
    };
    const Case cases[] = {
        {clientWidth - size + 1, 4, HT_WK_DRAG}, {clientWidth - size + 2, 4, HT_WK_CLOSE},
        {clientWidth + 1, 4, HT_WK_CLOSE},       {clientWidth + 2, 4, HT_WK_DRAG},
        {clientWidth - 2, 2, HT_WK_DRAG},        {clientWidth - 2, 3, HT_WK_CLOSE},
        {clientWidth - 2, 3 + size, HT_WK_DRAG},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toolbar->Perform(WM_NCHITTEST, 0, PointToLParam({window.X + c.X, window.Y + c.Y})), c.Hit)
            << c.X << ", " << c.Y;
    UiTest::SaveScreenshot(FForm, QStringLiteral("vertical-dock-close-button"));
}

// Links let one item show another's children. The test changes links and children in turn and
// checks that views already built follow each change without being told to rebuild.
TEST_F(Toolbars, ViewsShowWhatLinkedItemsAndGroupsHoldNow)
{
    // An embedded group: its children appear on the bar next to it, where a submenu's appear in a
    // popup.
    class TGroup : public TppWKCustomItem {
    public:
        explicit TGroup(TComponent* owner) : TppWKCustomItem(owner) { FItemStyle.Include(wkisEmbeddedGroup); }
    };
    auto* toolbar = MakeToolbar(FTop, "Ligacoes", 1);
    TppWKView* view = toolbar->GetView();
    // Joins the captions in view order. The chevron's item is left out because it is part of the
    // toolbar and not of what the test added.
    auto shown = [&] {
        QStringList captions;
        for (int32_t i = 0; i < view->GetViewerCount(); ++i)
            if (view->GetViewer(i)->GetItem() != toolbar->GetChevronItem())
                captions << view->GetViewer(i)->GetItem()->GetCaption();
        return captions.join(' ');
    };
    // Captions the item and adds it to the parent if there is one. A null parent leaves it outside
    // the toolbar, as needed for items that serve just as the source of a link.
    auto make = [&](TppWKCustomItem* item, const QString& caption, TppWKCustomItem* parent) {
        item->SetCaption(caption);
        if (parent)
            parent->Add(item);
        return item;
    };
    auto* source = make(new TppWKCustomItem(FForm), "P", nullptr);
    make(new TppWKCustomItem(FForm), "p1", source);
    // A submenu linked to P shows P's children in its popup, not in place.
    auto* sub = make(new TSubmenuItem(FForm), "S", toolbar->GetItems());
    sub->SetLinkSubitems(source);
    // Added after the link was made. The submenu must still show nothing in place, and the group
    // linked later must list this child too.
    make(new TppWKCustomItem(FForm), "p2", source);
    EXPECT_EQ(shown(), "B1 S");
    // A group linked to P shows P's children in place, never its own.
    auto* group = make(new TGroup(FForm), "G", toolbar->GetItems());
    group->SetLinkSubitems(source);
    EXPECT_EQ(shown(), "B1 S G p1 p2");
    // Added while the group is linked elsewhere, so it stays out of sight; it comes into view when
    // the link's source is freed.
    make(new TppWKCustomItem(FForm), "g1", group);
    make(new TppWKCustomItem(FForm), "p3", source);
    EXPECT_EQ(shown(), "B1 S G p1 p2 p3");
    // P freed: the group shows its own children again.
    delete source;
    EXPECT_EQ(shown(), "B1 S G g1");
    // A link set while the submenu is open: its popup follows it.
    make(new TppWKCustomItem(FForm), "s1", sub);
    view->Select(view->Find(sub), false);
    ASSERT_TRUE(view->OpenChildPopup(false));
    TppWKView* popup = view->GetOpenViewerView();
    // The submenu was linked to the freed item as well. The single entry here is s1, its own
    // child, so its link has ended too.
    ASSERT_EQ(popup->GetViewerCount(), 1);
    auto* other = make(new TppWKCustomItem(FForm), "Q", nullptr);
    make(new TppWKCustomItem(FForm), "q1", other);
    make(new TppWKCustomItem(FForm), "q2", other);
    sub->SetLinkSubitems(other);
    // The same popup view, still open, now lists the two children of the new source in place of
    // s1.
    EXPECT_EQ(popup->GetViewerCount(), 2);
    EXPECT_EQ(popup->GetViewer(0)->GetItem()->GetCaption(), "q1");
    view->CloseChildPopups();
}

// Shortcuts are tried with the focus in an edit box, so a key that no toolbar takes has somewhere
// else to go.
TEST_F(Toolbars, ShortcutsReachTheItemsOfTheActiveOrMainFormOnly)
{
    auto* toolbar = MakeToolbar(FTop, "Atalhos", 2);
    auto* save = new TppWKCustomItem(FForm);
    save->SetCaption("Salvar");
    save->SetShortCut(::ShortCut('S', TShiftState{ssCtrl}));
    save->OnClick = [this](TObject*) { FClicked.push_back("Salvar"); };
    toolbar->GetItems()->Add(save);
    auto* edit = new TEdit(FForm);
    edit->SetParent(FForm);
    edit->SetBounds(10, 200, 100, 22);
    edit->SetFocus();
    // Not processing shortcuts: the key types into the edit as ever.
    UiTest::Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(FClicked.empty());
    // Shortcut handling has to be switched on for each toolbar; the same key did nothing to the
    // list a moment ago.
    toolbar->SetProcessShortCuts(true);
    UiTest::Key(Qt::Key_S, Qt::ControlModifier);
    UiTest::ProcessEvents();
    EXPECT_EQ(FClicked, std::vector<QString>{"Salvar"});
    // A second form active: the main form's toolbar still answers, a
    // toolbar of a third, inactive form does not.
    auto* other = FApp.App().CreateForm<TForm>();
    auto* otherDock = new TppWKDock(other);
    otherDock->SetParent(other);
    auto* foreign = new TppWKCustomToolbar(other);
    auto* print = new TppWKCustomItem(other);
    print->SetShortCut(::ShortCut('P', TShiftState{ssCtrl}));
    print->OnClick = [this](TObject*) { FClicked.push_back("Imprimir"); };
    foreign->GetItems()->Add(print);
    foreign->SetParent(otherDock);
    foreign->SetProcessShortCuts(true);
    // A third form shown last takes the activation, which leaves the form with the second toolbar
    // neither main nor active.
    auto* dialog = FApp.App().CreateForm<TForm>();
    UiTest::ShowForm(other);
    UiTest::ShowForm(dialog);
    UiTest::Key(Qt::Key_S, Qt::ControlModifier);
    UiTest::Key(Qt::Key_P, Qt::ControlModifier);
    UiTest::ProcessEvents();
    // One more Salvar from the main form's toolbar, and no Imprimir although that toolbar handles
    // shortcuts too.
    EXPECT_EQ(FClicked, (std::vector<QString>{"Salvar", "Salvar"}));
    // Freed toolbars leave the hook.
    delete foreign;
    delete toolbar;
    UiTest::Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(FClicked.size(), 2u);
}

// A control placed on a toolbar gets a wrapper item, so it takes part in the layout like a button.
// The wrapper comes and goes with the parenting while the control lives on.
TEST_F(Toolbars, ChildControlsGetItemsOfTheirOwnAndKeepLivingWithout)
{
    auto* toolbar = MakeToolbar(FTop, "Controles", 2);
    auto* edit = new TEdit(FForm);
    edit->SetBounds(0, 0, 60, 20);
    edit->SetParent(toolbar);
    UiTest::ProcessEvents();
    ASSERT_EQ(toolbar->GetItems()->GetCount(), 3);
    auto* wrapper = dynamic_cast<TppWKControlItem*>(toolbar->GetItems()->GetItem(2));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->GetControl(), edit);
    // The wrapper is owned by the form and not by the toolbar.
    EXPECT_EQ(wrapper->GetOwner(), FForm);
    // Laid out after the two buttons, inside the toolbar's client area.
    const TRect buttons = toolbar->GetView()->Find(toolbar->GetItems()->GetItem(1))->GetBoundsRect();
    EXPECT_GE(edit->GetLeft(), buttons.Right);
    EXPECT_GT(toolbar->GetWidth(), edit->GetLeft() + edit->GetWidth());
    // Taking the control out frees its item, not the control.
    edit->SetParent(FForm);
    EXPECT_EQ(toolbar->GetItems()->GetCount(), 2);
    EXPECT_EQ(edit->GetParent(), FForm);
    // Back in: one new item, never two.
    edit->SetParent(toolbar);
    // Setting the same parent again must not add a second wrapper, which the count of three
    // confirms: two buttons and one control.
    edit->SetParent(toolbar);
    EXPECT_EQ(toolbar->GetItems()->GetCount(), 3);
}

// Floating empties the dock, which shrinks to nothing, and the double click sends the toolbar back
// to the dock it left.
TEST_F(Toolbars, FloatingAndBackByDoubleClick)
{
    auto* toolbar = MakeToolbar(FTop, "Flutuante", 6);
    toolbar->SetFloatingPosition({300, 300});
    toolbar->SetFloating(true);
    UiTest::ProcessEvents();
    EXPECT_TRUE(toolbar->GetFloating());
    ASSERT_NE(toolbar->GetFloatParent(), nullptr);
    EXPECT_EQ(toolbar->GetView()->GetOrientation(), wkvoFloating);
    EXPECT_EQ(FTop->GetHeight(), 0);
    UiTest::SaveScreenshot(toolbar->GetFloatParent(), "floating");
    toolbar->DoubleClickDock();
    UiTest::ProcessEvents();
    EXPECT_EQ(toolbar->GetCurrentDock(), FTop);
    EXPECT_GT(FTop->GetHeight(), 0);

    // No host form: floating is refused and nothing changes.
    TppWKCustomToolbar loose(nullptr);
    // A toolbar with no owner and no parent has no form to float over, so the call throws and must
    // leave the state as it was.
    EXPECT_THROW(loose.SetFloating(true), EInvalidOperation);
    EXPECT_FALSE(loose.GetFloating());
}

// Hears, once reading is done, where every toolbar of its form stands.
class TReadingToolbar : public TppWKCustomToolbar {
public:
    using TppWKCustomToolbar::TppWKCustomToolbar;
    // One entry for each toolbar among the owner's components, in component order; null stands for
    // a toolbar that floats.
    std::vector<TppWKDock*> DocksWhenDone;

    void DoneReadingPositionData(const TppWKReadPositionData& data) override
    {
        // The base class finishes first, so what is recorded is the state after its work. Looking
        // at every toolbar, not just this one, shows whether the others were already in place at
        // that time.
        TppWKCustomToolbar::DoneReadingPositionData(data);
        for (int32_t i = 0; i < GetOwner()->GetComponentCount(); ++i)
            if (auto* toolbar = dynamic_cast<TppWKCustomToolbar*>(GetOwner()->GetComponent(i)))
                DocksWhenDone.push_back(toolbar->GetCurrentDock());
    }
};

// Saves the toolbars' places, moves them away, loads, and checks that they return. It also covers
// the events fired on the way and a stored dock that cannot be found.
TEST_F(Toolbars, PlacesAreStoredAndReadBackWithTheToolbarsOwnValues)
{
    // Created before the other toolbars so that it comes first in the form's component list; the
    // expected order of DocksWhenDone relies on this.
    auto* reader = new TReadingToolbar(FForm);
    reader->SetName(QStringLiteral("Leitor"));
    reader->SetParent(FLeft);
    // The docks need names because a toolbar's place is stored under its dock's name and looked up
    // by it when loading.
    FTop->SetName(QStringLiteral("Top"));
    FLeft->SetName(QStringLiteral("Left"));
    auto* first = MakeToolbar(FTop, "Um", 4);
    auto* second = MakeToolbar(FTop, "Dois", 4, 1);
    std::vector<QString> heard;
    second->OnDockChanging = [&](TObject*, bool floating, TppWKDock*) {
        heard.push_back(floating ? "changing to float" : "changing to dock");
    };
    second->OnDockChangingHidden = [&](TObject*, bool floating, TppWKDock*) {
        heard.push_back(floating ? "hidden to float" : "hidden to dock");
    };
    second->SetFloatingPosition({250, 260});
    second->SetFloatingWidth(70);
    second->SetFloating(true);
    // The first event comes before the second, and each is told that the toolbar is about to
    // float.
    EXPECT_EQ(heard, (std::vector<QString>{"changing to float", "hidden to float"}));
    TppIniNone storage(QStringLiteral("Folvane"));
    ppWKIniSavePositions(FForm, storage, QStringLiteral("Pos_"));
    EXPECT_EQ(storage.ReadString("Pos_Dois", "DockedTo", "?"), "");
    // The default of -1 differs from the value expected, so an entry that was not written cannot
    // pass for one that was.
    EXPECT_EQ(storage.ReadInteger("Pos_Dois", "FloatLeft", -1), 250);
    EXPECT_EQ(storage.ReadInteger("Pos_Dois", "FloatRightX", -1), 70);
    EXPECT_EQ(storage.ReadString("Pos_Um", "DockedTo", "?"), "Top");
    EXPECT_EQ(storage.ReadInteger("Pos_Um", "Visible", -1), 1);
    // Moved elsewhere, they come back to the stored places.
    second->SetCurrentDock(FLeft);
    second->SetFloatingWidth(0);
    first->SetCurrentDock(FLeft);
    ppWKIniLoadPositions(FForm, storage, QStringLiteral("Pos_"));
    EXPECT_EQ(first->GetCurrentDock(), FTop);
    // The reader itself stands in the left dock, the first toolbar is back at the top, and the
    // second floats and so has no dock. A reader told too early would have seen the left dock for
    // the first toolbar.
    EXPECT_EQ(reader->DocksWhenDone, (std::vector<TppWKDock*>{FLeft, FTop, nullptr}))
        << "told once every toolbar stands in its place";
    ASSERT_TRUE(second->GetFloating());
    EXPECT_EQ(second->GetFloatParent()->GetBoundsRect().TopLeft(), TPoint(250, 260));
    EXPECT_EQ(second->GetFloatingWidth(), 70);
    // A dock the form no longer has leaves a toolbar where it is.
    storage.WriteString("Pos_Um", "DockedTo", "Gone");
    // Moved away from its stored dock first, so staying put can be told from being placed at the
    // top.
    first->SetCurrentDock(FLeft);
    ppWKIniLoadPositions(FForm, storage, QStringLiteral("Pos_"));
    EXPECT_EQ(first->GetCurrentDock(), FLeft);
    // Escape alone on the floating window gives the keyboard back to its form.
    auto* other = FApp.App().CreateForm<TForm>();
    other->SetBounds(500, 100, 200, 150);
    UiTest::ShowForm(other);
    ASSERT_FALSE(FForm->GetActive());
    second->Perform(CM_CHILDKEY, VK_ESCAPE, PointerToParam(second));
    EXPECT_TRUE(UiTest::WaitUntil([this] { return FForm->GetActive(); }));
}

// Two rules give the whole table. Over all forms, the window is topmost exactly when the toolbar
// is enabled, whatever the form's style. Over its parent form, it is topmost exactly when that
// form stays on top, enabled or not.
TEST_F(Toolbars, FloatingWindowsStayOnTopAsTheirModeAndStateSay)
{
    auto* toolbar = MakeToolbar(FTop, "Topo", 3);
    toolbar->SetFloating(true);
    UiTest::ProcessEvents();
    TppWKFloatingWindowParent* floating = toolbar->GetFloatParent();
    ASSERT_NE(floating, nullptr);
    struct Case {
        TppWKFloatingMode Mode;
        bool Enabled;
        TFormStyle HostStyle;
        bool Topmost;
    };
    const Case cases[] = {
        {fmOnTopOfAllForms, true, fsNormal, true},          {fmOnTopOfAllForms, false, fsNormal, false},
        {fmOnTopOfAllForms, false, fsStayOnTop, false},     {fmOnTopOfParentForm, true, fsNormal, false},
        {fmOnTopOfParentForm, true, fsStayOnTop, true},     {fmOnTopOfParentForm, false, fsStayOnTop, true},
        {fmOnTopOfAllForms, true, fsStayOnTop, true},
    };
    for (const Case& c : cases) {
        FForm->SetFormStyle(c.HostStyle);
        UiTest::ShowForm(FForm);
        toolbar->SetFloatingMode(c.Mode);
        toolbar->SetEnabled(c.Enabled);
        UiTest::ProcessEvents();
        SCOPED_TRACE(::testing::Message() << int(c.Mode) << c.Enabled << int(c.HostStyle));
        ASSERT_TRUE(floating->GetVisible());
        EXPECT_EQ(floating->GetTopmost(), c.Topmost);
        // The property and the real window flag are checked separately, since the first could
        // change without the window following.
        EXPECT_EQ(floating->Widget()->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.Topmost);
        // Over all forms it belongs to no form; else its form owns it.
        QWindow* owner = floating->Widget()->windowHandle()->transientParent();
        EXPECT_EQ(owner, c.Mode == fmOnTopOfAllForms ? nullptr : FForm->Widget()->windowHandle());
    }
}

TEST_F(Toolbars, MovedAtDesignTimeADockedToolbarTakesTheRowAndPlaceUnderIt)
{
    auto* first = MakeToolbar(FTop, "Primeira", 3, 0, 0);
    auto* second = MakeToolbar(FTop, "Segunda", 3, 1, 0);
    auto* side = MakeToolbar(FLeft, "Lateral", 3, 0, 0);
    UiTest::ProcessEvents();
    // The second toolbar's top is also the height of the first row, which gives the cases below a
    // unit to measure rows with.
    const int32_t rowHeight = second->GetTop();
    ASSERT_GT(rowHeight, 0);
    // At run time a move by code is the dock's business only.
    first->SetBounds(first->GetLeft() + 200, rowHeight + 2, first->GetWidth(), first->GetHeight());
    // The bounds put the toolbar over the second row, yet its stored row stays 0, because the form
    // is not being designed yet.
    EXPECT_EQ(first->GetDockRow(), 0);
    FForm->SetDesigning(true);
    struct Case {
        TppWKCustomToolbar* Toolbar;
        int32_t Left, Top;
        int32_t Row, Pos;
    };
    // The rows build on each other. After the first, both top toolbars share one row, which is why
    // the second row expects 1 for a new line below it and not 2.
    const Case cases[] = {
        // Its middle on the second row, beside the toolbar there.
        {first, 250, rowHeight + 1, 1, 250},
        // Below every row: a new row after the last.
        {second, 40, 3 * rowHeight, 1, 40},
        // A vertical dock measures rows across and positions down.
        {side, 1, 60, 0, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Toolbar->GetName().toStdString());
        c.Toolbar->SetBounds(c.Left, c.Top, c.Toolbar->GetWidth(), c.Toolbar->GetHeight());
        EXPECT_EQ(c.Toolbar->GetDockRow(), c.Row);
        EXPECT_EQ(c.Toolbar->GetDockPos(), c.Pos);
    }
    FForm->SetDesigning(false);
}

// A stored Left and Top mean a place on the form for a toolbar saved at design time. The window
// has to be moved to the matching screen place, unless the stream says it was saved at run time.
TEST_F(Toolbars, AToolbarStoredAtDesignTimeAndLoadedFloatingLandsWhereItStoodOnItsForm)
{
    // Written at run time the stream says so; at design time it does not.
    auto written = [](TComponent* component) {
        TMemoryStream stream;
        WriteComponentToStream(stream, component);
        // The binary stream is turned into text so that the test can look for a property by name.
        return QString::fromUtf8(ObjectBinaryToText(
            QByteArray(static_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.GetSize()))));
    };
    TppWKCustomToolbar loose(nullptr);
    EXPECT_TRUE(written(&loose).contains("SavedAtRunTime = True"));
    loose.SetDesigning(true);
    EXPECT_FALSE(written(&loose).contains("SavedAtRunTime"));

    // The work area of the monitor the form is on, used to judge the case that gets pulled back.
    const TRect work = MonitorRectOfRect(FForm->GetBoundsRect(), true);
    struct Case {
        const char* Text;
        TPoint Expected;
    };
    // The screen place of the form's client point (30, 40), the same numbers the first case
    // stores.
    const TPoint onForm = FForm->ClientToScreen({30, 40});
    // An expected point of (-1, -1) is a marker, not a place: it sends the case to the branch that
    // compares the window with the work area.
    const Case cases[] = {
        {"object Flutuante: TppWKCustomToolbar\n  Left = 30\n  Top = 40\nend\n", onForm},
        // Far beyond the screen: pulled back onto the work area.
        {"object Flutuante: TppWKCustomToolbar\n  Left = 90000\n  Top = 90000\nend\n", {-1, -1}},
        // Stored at run time: the floating place is already a screen place.
        {"object Flutuante: TppWKCustomToolbar\n  SavedAtRunTime = True\nend\n",
         {300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        auto* toolbar = MakeToolbar(FTop, "Flutuante", 3);
        // A place unlike the stored ones, so each case shows whether reading replaced it. The last
        // case expects it to survive.
        toolbar->SetFloatingPosition({300, 200});
        toolbar->SetFloating(true);
        TBytesStream stream(ObjectTextToBinary(QByteArray(c.Text)));
        ReadComponentFromStream(stream, toolbar);
        ASSERT_TRUE(toolbar->GetFloating());
        const TRect window = toolbar->GetFloatParent()->GetBoundsRect();
        EXPECT_EQ(toolbar->GetFloatingPosition(), window.TopLeft());
        // Inside its floating window the toolbar sits at the left edge; the stored Left was used
        // for the window and must not also shift the toolbar within it.
        EXPECT_EQ(toolbar->GetLeft(), 0);
        if (c.Expected.X >= 0) {
            EXPECT_EQ(window.TopLeft(), c.Expected);
        } else {
            // The window's far edges meet the edges of the work area, so it was moved just as far
            // as needed to be seen whole.
            EXPECT_EQ(window.Right, work.Right);
            EXPECT_EQ(window.Bottom, work.Bottom);
        }
        // Freed on each round so that the next toolbar can take the same name on the same form.
        delete toolbar;
    }
}

TEST_F(Toolbars, TheItemsAndTheOwnedControlsStreamAsTheToolbarsChildren)
{
    auto* toolbar = MakeToolbar(FTop, "Filhos", 3);
    auto* edit = new TEdit(FForm);
    edit->SetName(QStringLiteral("Campo"));
    edit->SetParent(toolbar);
    // Has no owner, so it is not the form's to store. It must be missing from the children
    // although it sits on the toolbar.
    auto* stranger = new TEdit(nullptr);
    stranger->SetParent(toolbar);
    std::vector<TComponent*> children;
    // The items are reported first and the controls after them, and a control appears just when it
    // belongs to the root passed in, here the form.
    toolbar->GetChildren([&](TComponent* child) { children.push_back(child); }, FForm);
    std::vector<TComponent*> expected;
    for (int32_t i = 0; i < toolbar->GetItems()->GetCount(); ++i)
        expected.push_back(toolbar->GetItems()->GetItem(i));
    expected.push_back(edit);
    EXPECT_EQ(children, expected);

    // A stream's child position moves an item among the items; anything
    // else keeps its place.
    TppWKCustomItem* last = toolbar->GetItems()->GetItem(toolbar->GetItems()->GetCount() - 1);
    toolbar->SetChildOrder(last, 0);
    EXPECT_EQ(toolbar->GetItems()->GetItem(0), last);
    // The edit is a child control and not an item, so the order of the items must not change.
    toolbar->SetChildOrder(edit, 0);
    EXPECT_EQ(toolbar->GetItems()->GetItem(0), last);
    // Nothing owns it, so the test frees it by hand.
    delete stranger;

    // Written and read back, the items come home.
    TppWKCustomToolbar loose(nullptr);
    // The item is owned by the toolbar being written and has a name, so it can be found again in
    // the text and after reading.
    auto* item = new TppWKCustomItem(&loose);
    item->SetName(QStringLiteral("Salvar"));
    loose.GetItems()->Add(item);
    TMemoryStream stream;
    WriteComponentToStream(stream, &loose);
    EXPECT_TRUE(ObjectBinaryToText(QByteArray(static_cast<const char*>(stream.Memory()),
                                              static_cast<qsizetype>(stream.GetSize())))
                    .contains("object Salvar: TppWKCustomItem"));
    // Writing left the position at the end; reading has to start from the beginning.
    stream.SetPosition(0);
    TppWKCustomToolbar read(nullptr);
    ReadComponentFromStream(stream, &read);
    ASSERT_EQ(read.GetItems()->GetCount(), 1);
    EXPECT_EQ(read.GetItems()->GetItem(0)->GetName(), QStringLiteral("Salvar"));
}

namespace {

// Tells when loading is done with it, and lets presses through one child.
class THookedToolbar : public TppWKCustomToolbar {
public:
    using TppWKCustomToolbar::TppWKCustomToolbar;
    // Where the floating window stood at each call, so the test can check both the number of calls
    // and their timing.
    std::vector<TPoint> LoadedAt;
    TControl* ClickThrough = nullptr;

protected:
    // Reads the floating window without checking for null, so this class must be floating whenever
    // a stream is read into it.
    void LoadedHook() override { LoadedAt.push_back(GetFloatParent()->GetBoundsRect().TopLeft()); }
    bool ChildIsClickThrough(TControl* control) override { return control == ClickThrough; }
};

} // namespace

// Covers two points where a descendant can step in: a call once loading is over, and the choice of
// child controls that let a press through to the toolbar.
TEST_F(Toolbars, DescendantsHearOfTheEndOfLoadingAndChooseTheChildrenAPressGoesThrough)
{
    auto* toolbar = new THookedToolbar(FForm);
    toolbar->SetParent(FTop);
    auto* edit = new TEdit(FForm);
    edit->SetParent(toolbar);
    edit->SetBounds(4, 2, 40, 18);
    const TPoint onEdit{10, 8};
    EXPECT_TRUE(toolbar->PointOverChild(onEdit));
    toolbar->ClickThrough = edit;
    EXPECT_FALSE(toolbar->PointOverChild(onEdit));
    // Takes the edit off before the second part, which is about loading alone.
    edit->SetParent(nullptr);

    // The toolbar floats before the stream is read, because its hook looks at the floating window.
    toolbar->SetFloatingPosition({300, 200});
    toolbar->SetFloating(true);
    TBytesStream stream(ObjectTextToBinary(QByteArray("object Enganchada: TppWKCustomToolbar\n  Left = 30\n  Top = 40\nend\n")));
    ReadComponentFromStream(stream, toolbar);
    // Once, with the window already where the form put it.
    ASSERT_EQ(toolbar->LoadedAt.size(), 1u);
    EXPECT_EQ(toolbar->LoadedAt.front(), FForm->ClientToScreen({30, 40}));
}

// The toolbar keeps pointers to the forms it was given, so a form that is freed has to drop out of
// the list or a dead pointer would stay behind.
TEST_F(Toolbars, AFreedDockFormLeavesTheToolbarsForms)
{
    auto* toolbar = MakeToolbar(FTop, "Formas", 2);
    auto* other = FApp.App().CreateForm<TForm>();
    toolbar->AddDockForm(other);
    ASSERT_EQ(toolbar->DockForms().size(), 1u);
    delete other;
    EXPECT_TRUE(toolbar->DockForms().empty());
}

namespace {

// Vertical stripes, 8 pixels each, counted from the rectangle's left edge.
class TToolbarStripes : public TppWKBasicBackground {
public:
    using TppWKBasicBackground::TppWKBasicBackground;
    void PaintBackground(TCanvas& canvas, const TRect& rect) override
    {
        // Counted on each call, so a test can tell a repaint from an old picture.
        ++Paints;
        // Even stripes are blue and odd ones red: 0 to 7 pixels from the left edge is blue, 8 to
        // 15 red, 16 to 23 blue again. Because the count starts at the rectangle passed in, the
        // caller has to pass the whole dock's rectangle for the stripes to line up.
        for (int32_t x = rect.Left; x < rect.Right; x += 8)
            canvas.FillSolidRect(Rect(x, rect.Top, x + 8, rect.Bottom), ((x - rect.Left) / 8) % 2 ? clRed : clBlue);
    }
    // Keeps the handler so that a test can see whether a dock is still attached: it is set while
    // registered and null after UnregisterChangeHandler.
    void RegisterChangeHandler(std::function<void()> handler) override { Changed = std::move(handler); }
    // A background drawn in system colours would remake itself here.
    void SystemColorsChanged() override { ++ColorChanges; }
    void UnregisterChangeHandler() override { Changed = nullptr; }
    bool HasBackground() override { return true; }
    std::function<void()> Changed;
    int Paints = 0;
    int ColorChanges = 0;
};

} // namespace

// The stripes must run through dock, toolbar client and toolbar frame as one picture. A toolbar
// that painted from its own corner would show them shifted.
TEST_F(Toolbars, TheDocksBackgroundRunsOnAcrossItsToolbars)
{
    auto* toolbar = MakeToolbar(FTop, "Fundo", 2);
    // Stretching gives the toolbar an empty part past its buttons, where the background can be
    // seen.
    toolbar->SetStretch(true);
    auto* stripes = new TToolbarStripes(FForm);
    FTop->SetBackground(stripes);
    UiTest::ProcessEvents();
    // The colour expected at a form coordinate: x = 20 gives 20 / 8 = 2, even, so blue. It counts
    // from the form's left edge, which is where the top dock begins.
    auto stripeAt = [&](int32_t formX) { return (formX / 8) % 2 ? clRed : clBlue; };
    // Goes from control to screen to form coordinates, then reads that pixel from a picture of the
    // form. It returns the form x as well, because the expected colour depends on it.
    auto colourAt = [&](TWinControl* control, TPoint point) {
        const TPoint onForm = FForm->ScreenToClient(control->ClientToScreen(point));
        return std::pair{UiTest::PixelColor(UiTest::Grab(FForm), onForm.X, onForm.Y), onForm.X};
    };
    struct Case {
        const char* Where;
        TWinControl* Control;
        TPoint Point;
    };
    const int32_t clientRight = toolbar->GetClientWidth() - 3;
    const int32_t middle = toolbar->GetClientHeight() / 2;
    // 13 is not a multiple of the stripe width, so an error that happened to fit at position 0
    // would show as a shift here.
    for (int32_t dockPos : {0, 13}) {
        toolbar->SetStretch(false);
        toolbar->SetDockPos(dockPos);
        toolbar->SetStretch(true);
        UiTest::ProcessEvents();
        // The second point lies one stripe, 8 pixels, from the first, so the two must differ in
        // colour; a toolbar filled with one colour fails one of them.
        const Case cases[] = {
            {"toolbar client, past its buttons", toolbar, {clientRight, middle}},
            {"toolbar client, one stripe on", toolbar, {clientRight - 8, middle}},
            {"toolbar frame", toolbar, {-toolbar->GetNCMargins().Left + 1, middle}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Where);
            const auto [colour, formX] = colourAt(c.Control, c.Point);
            EXPECT_EQ(colour, stripeAt(formX));
        }
    }
    UiTest::SaveScreenshot(FForm, "dock-background");
    // Not on toolbars: they keep their own colour.
    FTop->SetBackgroundOnToolbars(false);
    UiTest::ProcessEvents();
    EXPECT_EQ(colourAt(toolbar, {clientRight, middle}).first, ColorToRGB(clBtnFace));
    FTop->SetBackground(nullptr);
    // Taking the background away must also take back the dock's handler, or the background could
    // later call into a dock that no longer uses it.
    EXPECT_EQ(stripes->Changed, nullptr);
}

// The desktop's palette changing reaches the dock as the platform's
// system-colour change: its background hears it once and the dock and its
// toolbars are painted again.
TEST_F(Toolbars, APaletteChangeOfTheDesktopReachesTheDocksBackground)
{
    auto* toolbar = MakeToolbar(FTop, "Fundo", 2);
    auto* stripes = new TToolbarStripes(FForm);
    FTop->SetBackground(stripes);
    UiTest::ProcessEvents();
    // The starting count, so that just the repaints caused by the palette change are measured.
    const int paints = stripes->Paints;
    {
        // The change lasts as long as this object. Making it counts as one colour change and its
        // end, when the old palette returns, as the second one checked below the block.
        UiTest::TPaletteChange change;
        EXPECT_EQ(stripes->ColorChanges, 1);
        // Update paints at once, so the count can be compared without processing events.
        FTop->Update();
        toolbar->Update();
        // The dock's own client and the toolbar's client and frame.
        EXPECT_GE(stripes->Paints, paints + 2);
    }
    EXPECT_EQ(stripes->ColorChanges, 2);
    FTop->SetBackground(nullptr);
}

TEST(FloatingSizes, OnlyDistinctLineCountsAreListed)
{
    // Ten 20-pixel buttons: wrapping at w gives floor(w / 20) per line.
    auto sizeAt = [](int32_t width) {
        // Width 0 stands for no wrapping and puts ten on one line. Otherwise the number is kept
        // between 1 and 10, so a width below 20 still places one button and the division below
        // never meets zero.
        const int32_t perLine = width == 0 ? 10 : std::max(1, std::min(10, width / 20));
        // Division rounded up: with 4 on each line, (10 + 3) / 4 = 3 lines.
        const int32_t lines = (10 + perLine - 1) / perLine;
        return TppWKFloatingSize{perLine * 20, lines * 20, lines};
    };
    const auto sizes = CollectFloatingSizes(sizeAt, 8);
    std::vector<int32_t> widths;
    for (const auto& s : sizes)
        widths.push_back(s.Width);
    // For each line count the narrowest width is kept. Widths 180 down to 100 all need two lines,
    // so 100 stands for them; 80 gives three lines, 60 four, 40 five and 20 ten.
    EXPECT_EQ(widths, (std::vector<int32_t>{200, 100, 80, 60, 40, 20}));
}

TEST(FloatingSizes, PassingOverSameLayoutsListsWhatEveryWidthWouldGive)
{
    // Random rows of buttons, separators (some that never break a line
    // after a wrap) and right-aligned items: the search that skips to each
    // layout's flow length lists exactly what trying every width lists.
    std::mt19937 random(21);
    // The generator has a fixed seed and its raw values are used, so each run tests the same forty
    // toolbars. One more call to it anywhere in the loop changes all the toolbars that follow.
    for (int round = 0; round < 40; ++round) {
        // Between 5 and 34 items, so both short rows and rows with many possible wraps come up.
        std::vector<TppWKLayoutInput> items(static_cast<size_t>(5 + random() % 30));
        for (auto& item : items) {
            const auto kind = random() % 6;
            item.Kind = kind == 0 ? lkSeparator : lkItem;
            item.Width = item.Kind == lkSeparator ? 6 : static_cast<int32_t>(16 + random() % 40);
            item.Height = item.Kind == lkSeparator ? 6 : static_cast<int32_t>(18 + random() % 8);
            item.NoLineBreak = kind == 0 && random() % 2 == 0;
            // About one item in 24: a sixth of them are of kind 1 and a quarter of those align
            // right.
            item.RightAlign = kind == 1 && random() % 4 == 0;
        }
        auto sizeAt = [&](int32_t width) {
            TppWKLayoutParams params;
            params.Orientation = wkvoFloating;
            params.WrapOffset = width;
            params.Margins = Rect(4, 2, 4, 1);
            const auto r = ComputeLayout(items, params);
            // Passes on the flow length as a fourth value, which the simpler test above leaves
            // out. It is what lets the search skip widths that would give the same layout.
            return TppWKFloatingSize{r.TotalSize.X, r.TotalSize.Y, r.WrappedLines, r.FlowLength};
        };
        const auto skipping = CollectFloatingSizes(sizeAt, 8);
        // Every width that a layout fills exactly, the narrowest of each
        // line count, until nothing fits.
        std::vector<TppWKFloatingSize> everyWidth{sizeAt(0)};
        // Starts one below the unwrapped width, already listed, and tries each width in turn down
        // to the same least width given to the search.
        for (int32_t width = everyWidth[0].Width - 1; width >= 8; --width) {
            const auto size = sizeAt(width);
            // The layout no longer fits the width asked for, and a narrower one could not help, so
            // the search ends.
            if (size.Width > width)
                break;
            // A layout narrower than the width asked for will be met again when the loop reaches
            // its own width, so it is passed over here.
            if (size.Width != width)
                continue;
            // Widths fall as the loop runs, so a later size with the same number of lines is
            // narrower and takes the place of the one before.
            if (everyWidth.back().Lines == size.Lines)
                everyWidth.back() = size;
            else
                everyWidth.push_back(size);
        }
        // An ASSERT, since the loop below uses one index for both lists and would run past the end
        // of the shorter one.
        ASSERT_EQ(skipping.size(), everyWidth.size()) << "round " << round;
        for (size_t i = 0; i < skipping.size(); ++i) {
            EXPECT_EQ(skipping[i].Width, everyWidth[i].Width) << "round " << round << " size " << i;
            EXPECT_EQ(skipping[i].Height, everyWidth[i].Height) << "round " << round << " size " << i;
            EXPECT_EQ(skipping[i].Lines, everyWidth[i].Lines) << "round " << round << " size " << i;
        }
    }
}
