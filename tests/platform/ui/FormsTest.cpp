#include "platform/ui/Forms.h"

#include "platform/core/TypInfo.h"
#include "platform/rtl/Exceptions.h"

#include <QTimer>
#include <gtest/gtest.h>

TEST(Forms, ApplicationOwnsItsFormsAndTheFirstIsTheMainForm)
{
    int argc = 0;
    TApplication application(argc, nullptr);
    EXPECT_EQ(Application(), &application);
    EXPECT_THROW(TApplication(argc, nullptr), EInvalidOperation);

    TForm* main = application.CreateForm<TForm>();
    TForm* second = application.CreateForm<TForm>();
    EXPECT_EQ(application.GetMainForm(), main);
    EXPECT_EQ(application.GetComponentCount(), 2);

    SetStrProp(main, "Caption", QStringLiteral("KELB 8.0 - MÓDULO COMPRAS"));
    EXPECT_EQ(main->GetCaption(), QStringLiteral("KELB 8.0 - MÓDULO COMPRAS"));

    delete main;
    EXPECT_EQ(application.GetMainForm(), nullptr);
    EXPECT_EQ(application.GetComponentCount(), 1);
    (void)second;
}

TEST(Forms, RunShowsTheMainFormUntilTerminate)
{
    int argc = 0;
    TApplication application(argc, nullptr);
    TForm* form = application.CreateForm<TForm>();
    form->SetClientSize(300, 200);
    bool visibleWhileRunning = false;
    QTimer::singleShot(0, [&] {
        visibleWhileRunning = form->GetVisible();
        application.Terminate();
    });
    EXPECT_EQ(application.Run(), 0);
    EXPECT_TRUE(visibleWhileRunning);
    EXPECT_EQ(form->GetClientWidth(), 300);
}
