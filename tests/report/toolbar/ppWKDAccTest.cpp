// Accessibility answers of toolbars, menu bars and their items.

#include "report/toolbar/ppWKDAcc.h"

#include "report/toolbar/ppToolbarWKV.h"
#include "tests/support/ui/UiHarness.h"

#include <QAccessible>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Asks toolbars the questions a screen reader would, first through the IAccessible objects with
// their result codes, then through Qt's accessibility interfaces. The Accessibility fixture builds
// a docked toolbar with a button and a submenu. QtAccessibility adds three more items and records
// the events sent to readers in one static list. Both sets of tests show the form and validate the
// view's positions before they ask about items. View() and Bar() go through FToolbar, so a test
// that deletes the toolbar fetches its objects or ids beforehand.
class Accessibility : public ::testing::Test {
protected:
    Accessibility()
    {
        FForm = FApp.App().CreateForm<TForm>();
        FForm->SetBounds(100, 100, 360, 160);
        auto* dock = new TppDock(FForm);
        dock->SetParent(FForm);
        FToolbar = new TppToolbar(FForm);
        FToolbar->SetParent(dock);
        FPrint = FToolbar->AddButton();
        FPrint->SetCaption("&Imprimir");
        FFile = FToolbar->AddSubMenu();
        FFile->SetCaption("&Arquivo");
        FFile->AddChildItem()->SetCaption("Sair");
    }

    TppWKView* View() const { return FToolbar->GetView(); }

    UiTest::TUiApp FApp;
    TForm* FForm = nullptr;
    TppToolbar* FToolbar = nullptr;
    TppWKVItem* FPrint = nullptr;
    TppSubMenuItem* FFile = nullptr;
};

TEST_F(Accessibility, ChildrenRolesAndNames)
{
    UiTest::ShowForm(FForm);
    View()->ValidatePositions();
    const auto view = GetAccObject(View());
    int32_t count = 0;
    EXPECT_EQ(view->get_accChildCount(count), ppAccOK);
    EXPECT_EQ(count, 2);
    TppWKAccAnswer answer;
    // Children are numbered from 1, so with two items 3 is the first number out of range.
    EXPECT_EQ(view->get_accChild(3, answer), ppAccInvalidArg);
    ASSERT_EQ(view->get_accChild(1, answer), ppAccOK);
    const auto print = std::get<std::shared_ptr<IAccessible>>(answer);
    EXPECT_EQ(print, GetAccObject(View()->Find(FPrint))) << "one object per viewer";
    int32_t role = 0;
    view->get_accRole(CHILDID_SELF, role);
    EXPECT_EQ(role, ROLE_SYSTEM_TOOLBAR);
    print->get_accRole(CHILDID_SELF, role);
    EXPECT_EQ(role, ROLE_SYSTEM_PUSHBUTTON);
    const auto file = GetAccObject(View()->Find(FFile));
    file->get_accRole(CHILDID_SELF, role);
    EXPECT_EQ(role, ROLE_SYSTEM_BUTTONMENU);
    QString text;
    print->get_accName(CHILDID_SELF, text);
    EXPECT_EQ(text, "Imprimir");
    print->get_accKeyboardShortcut(CHILDID_SELF, text);
    // The ampersand in "&Imprimir" is left out of the name and marks the shortcut letter, which is
    // given in lower case.
    EXPECT_EQ(text, "Alt+i");
    // A button has no numbered children, so an id other than CHILDID_SELF is an invalid argument,
    // not a failure.
    EXPECT_EQ(print->get_accName(1, text), ppAccInvalidArg);
    uint32_t state = 0;
    file->get_accState(CHILDID_SELF, state);
    EXPECT_TRUE(state & STATE_SYSTEM_HASPOPUP);
    EXPECT_TRUE(state & STATE_SYSTEM_FOCUSABLE);
    // The state is read from the item at each call, so the object fetched earlier reports the
    // change.
    FPrint->SetEnabled(false);
    print->get_accState(CHILDID_SELF, state);
    EXPECT_TRUE(state & STATE_SYSTEM_UNAVAILABLE);
    file->get_accDefaultAction(CHILDID_SELF, text);
    EXPECT_EQ(text, "Open");
    // Navigation runs over the accessible viewers.
    ASSERT_EQ(print->accNavigate(NAVDIR_NEXT, answer), ppAccOK);
    EXPECT_EQ(std::get<std::shared_ptr<IAccessible>>(answer), file);
    // The button is the first item. Having nothing before it is a plain "no" and not an error.
    EXPECT_EQ(print->accNavigate(NAVDIR_PREVIOUS, answer), ppAccFalse);
    // Hit tests find the viewer under a screen point.
    TRect where;
    // The location is in screen coordinates, as the hit test expects. Two pixels in from the
    // corner is inside the item.
    file->accLocation(where);
    ASSERT_EQ(view->accHitTest(where.Left + 2, where.Top + 2, answer), ppAccOK);
    EXPECT_EQ(std::get<std::shared_ptr<IAccessible>>(answer), file);
}

TEST_F(Accessibility, AHitOnTheFrameAnswersTheToolbarAndOneOutsideNothing)
{
    UiTest::ShowForm(FForm);
    View()->ValidatePositions();
    const auto view = GetAccObject(View());
    TRect window;
    ASSERT_EQ(view->accLocation(window), ppAccOK);
    const TPoint client = FToolbar->ClientToScreen({0, 0});
    // The first case points one pixel inside the window's left edge. It hits the frame only if the
    // client area starts further to the right, so the test stops if it does not.
    ASSERT_GT(client.X - window.Left, 2) << "a docked toolbar has its drag handle on the left";
    struct Case {
        const char* Where;
        TPoint Point;
        int32_t Result;
    };
    const int32_t middle = (window.Top + window.Bottom) / 2;
    // The window's rectangle includes its left and top edges but not its bottom: a point at Top is
    // a hit, while one at Bottom is already outside.
    const Case cases[] = {
        {"drag handle", {window.Left + 1, middle}, ppAccOK},
        {"top border", {client.X + 2, window.Top}, ppAccOK},
        {"left of the window", {window.Left - 1, middle}, ppAccFalse},
        {"below the window", {client.X + 2, window.Bottom}, ppAccFalse},
    };
    for (const Case& c : cases) {
        TppWKAccAnswer answer;
        EXPECT_EQ(view->accHitTest(c.Point.X, c.Point.Y, answer), c.Result) << c.Where;
        if (c.Result == ppAccOK) {
            // The answer holds either a number or an object. On the frame it must be the number
            // CHILDID_SELF, since no item lies there.
            const int32_t* child = std::get_if<int32_t>(&answer);
            EXPECT_TRUE(child && *child == CHILDID_SELF) << c.Where;
        }
    }
}

TEST_F(Accessibility, SelectingNeedsTheActiveWindowAndRunsLater)
{
    UiTest::ShowForm(FForm);
    View()->ValidatePositions();
    const auto print = GetAccObject(View()->Find(FPrint));
    // An extra flag beside SELFLAG_TAKEFOCUS is refused as an invalid argument, whereas the valid
    // flag with the application inactive merely fails.
    EXPECT_EQ(print->accSelect(SELFLAG_TAKEFOCUS | 2, CHILDID_SELF), ppAccInvalidArg);
    UiTest::DeactivateApplication();
    EXPECT_EQ(print->accSelect(SELFLAG_TAKEFOCUS, CHILDID_SELF), ppAccFail);
    UiTest::ShowForm(FForm);
    bool looped = false;
    // The step runs inside the toolbar's modal loop. It notes that the loop is on and then presses
    // Escape, without which the loop would not end.
    UiTest::TLoopScript script({[&] {
        looped = View()->GetState().Contains(vsModal);
        UiTest::Key(Qt::Key_Escape);
    }});
    EXPECT_EQ(print->accSelect(SELFLAG_TAKEFOCUS, CHILDID_SELF), ppAccOK);
    // The item is selected as soon as the call returns. The loop starts only when events are
    // processed, which is why the test waits below.
    EXPECT_EQ(View()->GetSelected(), View()->Find(FPrint));
    UiTest::WaitUntil([&] { return script.Finished(); });
    UiTest::ProcessEvents();
    EXPECT_TRUE(looped) << "the queued selection entered the toolbar's loop";
}

TEST_F(Accessibility, ObjectsFailOnceTheirViewIsGone)
{
    UiTest::ShowForm(FForm);
    View()->ValidatePositions();
    const auto view = GetAccObject(View());
    const auto print = GetAccObject(View()->Find(FPrint));
    // The shared pointers keep both accessibility objects alive past their toolbar. They have to
    // notice that the view is gone and answer ppAccFail instead of reaching into it.
    delete FToolbar;
    int32_t count = 0;
    EXPECT_EQ(view->get_accChildCount(count), ppAccFail);
    QString name;
    EXPECT_EQ(print->get_accName(CHILDID_SELF, name), ppAccFail);
}

// What screen readers heard: each event's type and the id of its object.
std::vector<std::pair<QAccessible::Event, QAccessible::Id>>& Heard()
{
    // The watcher is a plain function with no fixture to write to, so the list is static. It lasts
    // from test to test and is cleared by the fixture.
    static std::vector<std::pair<QAccessible::Event, QAccessible::Id>> heard;
    return heard;
}

void Hear(QAccessibleEvent* event)
{
    QAccessibleInterface* object = event->accessibleInterface();
    // The id is kept in place of the pointer, as it can still be compared after the object is
    // gone. An event without an interface is kept under id 0.
    Heard().emplace_back(event->type(), object ? QAccessible::uniqueId(object) : 0);
}

// Toolbars as a screen reader reads them through Qt, with the notices it
// would hear recorded.
class QtAccessibility : public Accessibility {
protected:
    // The base fixture has already added two items, so the order is button 0, submenu 1, separator
    // 2, edit 3 and the checked, disabled button 4. The tests address children by these numbers.
    QtAccessibility()
    {
        FSeparator = FToolbar->AddSeparator();
        FPages = FToolbar->AddEdit();
        FPages->SetText("12");
        FWide = FToolbar->AddButton();
        FWide->SetCaption("Largura");
        FWide->SetChecked(true);
        FWide->SetEnabled(false);
        // Old events are dropped before the watcher is set, and the watcher is set before the form
        // is shown, so the record starts with this toolbar's first showing.
        Heard().clear();
        SetAccessibleEventWatcher(Hear);
        UiTest::ShowForm(FForm);
        View()->ValidatePositions();
    }
    // Runs before the base fixture and the application are torn down, so their closing events are
    // no longer recorded.
    ~QtAccessibility() override { SetAccessibleEventWatcher(nullptr); }

    QAccessibleInterface* Bar() const { return QAccessible::queryAccessibleInterface(FToolbar->Widget()); }
    bool HeardEvent(QAccessible::Event type, QAccessibleInterface* object) const
    {
        const QAccessible::Id id = QAccessible::uniqueId(object);
        return std::find(Heard().begin(), Heard().end(), std::make_pair(type, id)) != Heard().end();
    }

    TppWKVSeparatorItem* FSeparator = nullptr;
    TppWKVEditItem* FPages = nullptr;
    TppWKVItem* FWide = nullptr;
};

TEST_F(QtAccessibility, TheToolbarsItemsReadWithRoleNameValueAndState)
{
    QAccessibleInterface* bar = Bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ToolBar);
    EXPECT_EQ(bar->object(), FToolbar->Widget());
    struct TRow {
        QAccessible::Role Role;
        QString Name, Value, Shortcut, Action;
        bool Disabled, Checked, HasPopup;
    };
    const TRow rows[] = {
        {QAccessible::Button, "Imprimir", "", "Alt+i", "Press", false, false, false},
        {QAccessible::ButtonMenu, "Arquivo", "", "Alt+a", "Open", false, false, true},
        {QAccessible::Separator, "", "", "", "", true, false, false},
        {QAccessible::EditableText, "", "12", "", "Press", false, false, false},
        {QAccessible::Button, "Largura", "", "", "", true, true, false},
    };
    // The loop indexes rows by child number, so a differing count has to stop the test here.
    ASSERT_EQ(bar->childCount(), static_cast<int>(std::size(rows)));
    for (int i = 0; i < bar->childCount(); ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* item = bar->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isValid());
        // Asking twice must give the same interface, because events are matched to items by the id
        // of their interface.
        EXPECT_EQ(item, bar->child(i)) << "one interface per item";
        EXPECT_EQ(item->parent(), bar);
        EXPECT_EQ(bar->indexOfChild(item), i);
        EXPECT_EQ(item->role(), rows[i].Role);
        EXPECT_EQ(item->text(QAccessible::Name), rows[i].Name);
        EXPECT_EQ(item->text(QAccessible::Value), rows[i].Value);
        EXPECT_EQ(item->text(QAccessible::Accelerator), rows[i].Shortcut);
        const QAccessible::State state = item->state();
        EXPECT_EQ(bool(state.disabled), rows[i].Disabled);
        EXPECT_EQ(bool(state.checked), rows[i].Checked);
        EXPECT_EQ(bool(state.hasPopup), rows[i].HasPopup);
        EXPECT_FALSE(state.invisible);
        const QStringList actions = item->actionInterface()->actionNames();
        EXPECT_EQ(actions.value(0) == rows[i].Action, !rows[i].Action.isEmpty())
            << actions.join(',').toStdString();
        // Going back from the centre of the item's rectangle to the item shows that rect and
        // childAt use the same coordinates.
        EXPECT_EQ(bar->childAt(item->rect().center().x(), item->rect().center().y()), item);
    }
    EXPECT_TRUE(bar->rect().contains(bar->child(0)->rect()));
}

TEST_F(QtAccessibility, AReaderPressingAButtonRunsTheLoopAndHearsTheFocus)
{
    QAccessibleInterface* print = Bar()->child(0);
    // The script has to be in place before the action, because it supplies the Escape that ends
    // the loop the action starts.
    UiTest::TLoopScript script({[] { UiTest::Key(Qt::Key_Escape); }});
    print->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    UiTest::WaitUntil([&] { return script.Finished(); });
    UiTest::ProcessEvents();
    ASSERT_TRUE(script.Finished());
    EXPECT_TRUE(HeardEvent(QAccessible::MenuStart, Bar()));
    EXPECT_TRUE(HeardEvent(QAccessible::Focus, print));
    EXPECT_TRUE(HeardEvent(QAccessible::MenuEnd, Bar()));
}

TEST_F(QtAccessibility, AnOpenedMenuIsAPopupUnderItsItemAndClosingItTellsTheReader)
{
    QAccessibleInterface* file = Bar()->child(1);
    std::vector<QString> names;
    bool popupHeard = false;
    UiTest::TLoopScript script({[&] {
        QAccessibleInterface* menu = file->childCount() == 1 ? file->child(0) : nullptr;
        // The menu is a child of its item only while it is open. If it is missing, the keys below
        // are still sent, so the loop ends and the checks after it report the failure.
        if (menu) {
            popupHeard = HeardEvent(QAccessible::PopupMenuStart, menu);
            // The popup takes its name from the item it belongs to, and while it is open the
            // item's first action changes from "Open" to "Close".
            names = {menu->text(QAccessible::Name), file->actionInterface()->actionNames().value(0)};
            EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
            EXPECT_EQ(menu->parent(), file);
            EXPECT_EQ(menu->child(0)->role(), QAccessible::MenuItem);
            EXPECT_EQ(menu->child(0)->text(QAccessible::Name), "Sair");
        }
        // Two Escapes are sent: the open menu runs within the toolbar's loop, and both have to
        // end.
        UiTest::Key(Qt::Key_Escape);
        UiTest::Key(Qt::Key_Escape);
    }});
    file->actionInterface()->doAction(QStringLiteral("Open"));
    UiTest::WaitUntil([&] { return script.Finished(); });
    UiTest::ProcessEvents();
    EXPECT_TRUE(popupHeard);
    EXPECT_EQ(names, (std::vector<QString>{"Arquivo", "Close"}));
    EXPECT_EQ(file->childCount(), 0);
    // The menu's id was not kept, so the search goes by the type of event alone.
    EXPECT_NE(std::find_if(Heard().begin(), Heard().end(),
                           [](const auto& heard) { return heard.first == QAccessible::PopupMenuEnd; }),
              Heard().end());
}

TEST_F(QtAccessibility, ReadersHearTheClientGoAndAreNotAnsweredAfterwards)
{
    // The id is taken while the button still exists. Afterwards it is the only means left to find
    // its event and to ask Qt for it.
    const QAccessible::Id print = QAccessible::uniqueId(Bar()->child(0));
    delete FToolbar;
    // Cleared so that View() and Bar() cannot be left working with a deleted toolbar.
    FToolbar = nullptr;
    EXPECT_NE(std::find(Heard().begin(), Heard().end(), std::make_pair(QAccessible::ObjectDestroyed, print)),
              Heard().end());
    // Qt must no longer find an interface under the old id, so a reader that kept it gets nothing
    // instead of a dead object.
    EXPECT_EQ(QAccessible::accessibleInterface(print), nullptr);
}

TEST_F(QtAccessibility, WithoutTheLibraryAToolbarIsAPlainWidget)
{
    // Unbound before the toolbar is made and asked for its interface, so that Qt falls back to the
    // one it gives an ordinary widget.
    BindAccessibility(false);
    auto* other = new TppToolbar(FForm);
    other->SetParent(FForm);
    other->AddButton()->SetCaption("Fechar");
    QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(other->Widget());
    // Bound again before the first assertion, since a failing ASSERT returns at once and would
    // leave later tests without accessibility.
    BindAccessibility(true);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain->role(), QAccessible::ToolBar);
    EXPECT_EQ(plain->childCount(), 0);
}

} // namespace
