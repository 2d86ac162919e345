// Accessibility answers of toolbars, menu bars and their items.

#include "report/toolbar/ppWKDAcc.h"

#include "report/toolbar/ppToolbarWKV.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(view->get_accChild(3, answer), ppAccInvalidArg);
    ASSERT_EQ(view->get_accChild(1, answer), ppAccOK);
    const auto print = std::get<std::shared_ptr<TppWKItemViewerAccObject>>(answer);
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
    EXPECT_EQ(text, "Alt+i");
    EXPECT_EQ(print->get_accName(1, text), ppAccInvalidArg);
    uint32_t state = 0;
    file->get_accState(CHILDID_SELF, state);
    EXPECT_TRUE(state & STATE_SYSTEM_HASPOPUP);
    EXPECT_TRUE(state & STATE_SYSTEM_FOCUSABLE);
    FPrint->SetEnabled(false);
    print->get_accState(CHILDID_SELF, state);
    EXPECT_TRUE(state & STATE_SYSTEM_UNAVAILABLE);
    file->get_accDefaultAction(CHILDID_SELF, text);
    EXPECT_EQ(text, "Open");
    // Navigation runs over the accessible viewers.
    ASSERT_EQ(print->accNavigate(NAVDIR_NEXT, answer), ppAccOK);
    EXPECT_EQ(std::get<std::shared_ptr<TppWKItemViewerAccObject>>(answer), file);
    EXPECT_EQ(print->accNavigate(NAVDIR_PREVIOUS, answer), ppAccFalse);
    // Hit tests find the viewer under a screen point.
    TRect where;
    file->accLocation(where);
    ASSERT_EQ(view->accHitTest(where.Left + 2, where.Top + 2, answer), ppAccOK);
    EXPECT_EQ(std::get<std::shared_ptr<TppWKItemViewerAccObject>>(answer), file);
}

TEST_F(Accessibility, SelectingNeedsTheActiveWindowAndRunsLater)
{
    UiTest::ShowForm(FForm);
    View()->ValidatePositions();
    const auto print = GetAccObject(View()->Find(FPrint));
    EXPECT_EQ(print->accSelect(SELFLAG_TAKEFOCUS | 2, CHILDID_SELF), ppAccInvalidArg);
    UiTest::DeactivateApplication();
    EXPECT_EQ(print->accSelect(SELFLAG_TAKEFOCUS, CHILDID_SELF), ppAccFail);
    UiTest::ShowForm(FForm);
    bool looped = false;
    UiTest::TLoopScript script({[&] {
                                    looped = View()->GetState().Contains(vsModal);
                                    UiTest::Key(Qt::Key_Escape);
                                }});
    EXPECT_EQ(print->accSelect(SELFLAG_TAKEFOCUS, CHILDID_SELF), ppAccOK);
    EXPECT_EQ(View()->GetSelected(), View()->Find(FPrint));
    UiTest::WaitUntil([&] { return script.Finished(); }, 3000);
    UiTest::ProcessEvents();
    EXPECT_TRUE(looped) << "the queued selection entered the toolbar's loop";
}

TEST_F(Accessibility, ObjectsFailOnceTheirViewIsGone)
{
    UiTest::ShowForm(FForm);
    View()->ValidatePositions();
    const auto view = GetAccObject(View());
    const auto print = GetAccObject(View()->Find(FPrint));
    delete FToolbar;
    int32_t count = 0;
    EXPECT_EQ(view->get_accChildCount(count), ppAccFail);
    QString name;
    EXPECT_EQ(print->get_accName(CHILDID_SELF, name), ppAccFail);
}

} // namespace
