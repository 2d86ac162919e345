// Actions of action lists follow their update handlers whenever the program
// runs idle, even when a handler frees actions or lists on the way.

#include "platform/ui/ActnList.h"

#include "platform/ui/Forms.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

TEST(ActionLists, IdleUpdatesTheLivingActionsOfEveryList)
{
    UiTest::TUiApp app;
    TForm* form = app.App().CreateForm<TForm>();
    auto* edits = new TActionList(form);
    auto* files = new TActionList(form);
    auto* copy = new TAction(form);
    auto* paste = new TAction(form);
    auto* save = new TAction(form);
    edits->AddAction(copy);
    edits->AddAction(paste);
    files->AddAction(save);
    bool canPaste = false;
    paste->OnUpdate = [&](TObject*) { paste->SetEnabled(canPaste); };
    save->OnUpdate = [&](TObject*) { save->SetEnabled(false); };
    UiTest::Idle();
    EXPECT_FALSE(paste->GetEnabled());
    EXPECT_FALSE(save->GetEnabled());
    canPaste = true;
    UiTest::Idle();
    EXPECT_TRUE(paste->GetEnabled());

    // The first handler frees the next action and the other list.
    copy->OnUpdate = [&](TObject*) {
        delete paste;
        delete files;
        copy->OnUpdate = nullptr;
    };
    UiTest::Idle();
    EXPECT_EQ(edits->GetActionCount(), 1);
    EXPECT_EQ(edits->GetAction(0), copy);
}
