// The program's start-up makes the themes known, although nothing in the
// program names their units: the linked program itself must know them.

#include "app/ProgramClasses.h"

#include "report/themes/ppWKVVclStyleTheme.h"
#include "report/toolbar/ppWKV.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramClasses, TheLinkedProgramKnowsEveryTheme)
{
    RegisterProgramClasses();
    EXPECT_TRUE(IsThemeRegistered(QStringLiteral("Office2003")));
    EXPECT_TRUE(IsThemeRegistered(QStringLiteral("OfficeXP")));
    // "Default" joins when the themed layer first picks a theme.
    EXPECT_EQ(CurrentThemeName(), QStringLiteral("Default"));
    EXPECT_TRUE(IsThemeRegistered(QStringLiteral("Default")));
    EXPECT_NE(dynamic_cast<TppWKVVclStyleTheme*>(CurrentTheme()), nullptr);
}

} // namespace
