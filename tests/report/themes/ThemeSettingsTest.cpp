// The themes where the settings cannot be written, the settings folder full
// or a file standing where it belongs: restoring the stored theme and its
// colour schemes only reads, a choice the user makes stays in force for the
// run though it cannot be kept, and the program's first toolbar, with the
// real Office 2003 theme, leaves every later toolbar a theme to paint with.

#include "report/themes/ppWKVOffice2003Theme.h"
#include "report/themes/ppWKVOffice2007Theme.h"

#include "report/toolbar/ppToolbarWKV.h"
#include "report/toolbar/ppWKV.h"
#include "report/toolbar/ppWKVStatusBars.h"
#include "tests/support/BrokenSettings.h"
#include "tests/support/TestAlone.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

constexpr TSettingsTrouble Troubles[] = {TSettingsTrouble::Unwritable, TSettingsTrouble::Full};

// A user's stored choices, so that "full" has a file to keep whole.
const QByteArray Stored = "[ThemeInfo]\nThemeName=Office2003\nOffice2003UserScheme=3\nOffice2007UserScheme=3\n";

TEST(ThemeSettings, MakingTheSchemesOnlyReadsTheSettings)
{
    for (const TSettingsTrouble trouble : Troubles) {
        SCOPED_TRACE(SettingsTroubleName(trouble));
        const TBrokenSettings settings(trouble, Stored);
        const QStringList names = settings.Names();
        EXPECT_NO_THROW(TppOffice2003Scheme());
        EXPECT_NO_THROW(TppOffice2007Scheme());
        EXPECT_EQ(settings.Stored(), Stored);
        EXPECT_EQ(settings.Names(), names);
    }
}

// Also where another program keeps the settings folder's lock.
TEST(ThemeSettings, AChosenSchemeStaysInForceWhenItCannotBeKept)
{
    for (const TSettingsTrouble trouble :
         {TSettingsTrouble::Unwritable, TSettingsTrouble::Full, TSettingsTrouble::Held}) {
        SCOPED_TRACE(SettingsTroubleName(trouble));
        const TBrokenSettings settings(trouble, Stored);
        TppOffice2003Scheme office2003;
        EXPECT_NO_THROW(office2003.SetUserScheme(usGreen));
        EXPECT_EQ(office2003.GetColorScheme(), osGreen);
        TppOffice2007Scheme office2007;
        EXPECT_NO_THROW(office2007.SetUserScheme(Office2007::usBlack));
        EXPECT_EQ(office2007.GetColorScheme(), Office2007::osBlack);
        EXPECT_EQ(settings.Stored(), Stored);
    }
}

// The program's first toolbar restores the stored theme, Office 2003, whose
// scheme object is made then; the toolbars, menus and status bars after it
// paint through it. Only the first toolbar of a program restores the theme,
// so each case runs in a program of its own.
TEST(ThemeSettings, TheFirstToolbarLeavesEveryLaterOneATheme)
{
    const char* alone = "VELMIRA_SETTINGS_TROUBLE";
    if (!qEnvironmentVariableIsSet(alone)) {
        for (const TSettingsTrouble trouble : Troubles) {
            SCOPED_TRACE(SettingsTroubleName(trouble));
            const auto program = StartTestAlone(QStringLiteral("ThemeSettings.TheFirstToolbarLeavesEveryLaterOneATheme"),
                                                alone, QString::fromLatin1(SettingsTroubleName(trouble)));
            EXPECT_TRUE(PassedAlone(*program));
        }
        return;
    }
    const TSettingsTrouble trouble =
        qgetenv(alone) == "full" ? TSettingsTrouble::Full : TSettingsTrouble::Unwritable;
    const TBrokenSettings settings(trouble, Stored);
    UiTest::TUiApp app;
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        TForm* form = app.App().CreateForm<TForm>();
        form->SetBounds(100, 100, 360, 160);
        auto* dock = new TppDock(form);
        dock->SetParent(form);
        TppToolbar* toolbar = nullptr;
        ASSERT_NO_THROW(toolbar = new TppToolbar(form));
        toolbar->Initialize(dock);
        toolbar->AddButton()->SetCaption(QStringLiteral("Imprimir"));
        auto* status = new TppWKVStatusBar(form);
        status->SetParent(form);
        status->GetPanels()->Add()->SetWidth(80);
        UiTest::ShowForm(form);
        ASSERT_NE(CurrentTheme(), nullptr);
        EXPECT_EQ(CurrentThemeName(), QStringLiteral("Office2003"));
        UiTest::Grab(form);
        delete form;
    }
    EXPECT_EQ(settings.Stored(), Stored);
}

} // namespace
