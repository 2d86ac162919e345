// The program's start-up makes the themes known, although nothing in the
// program names their units: the linked program itself must know them.

#include "app/ProgramClasses.h"

#include "report/themes/ppWKVVclStyleTheme.h"
#include "report/toolbar/ppWKV.h"

#include "platform/core/Classes.h"
#include "report/foundation/ppForms.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramClasses, TheLinkedProgramKnowsEveryTheme)
{
    RegisterProgramClasses();
    EXPECT_TRUE(IsThemeRegistered(QStringLiteral("Office2003")));
    EXPECT_TRUE(IsThemeRegistered(QStringLiteral("OfficeXP")));
    for (const char* name : {"Whidbey", "Aluminum", "Office2007", "Outlook2007"})
        EXPECT_TRUE(IsThemeRegistered(QString::fromLatin1(name))) << name;
    // "Default" joins when the themed layer first picks a theme.
    EXPECT_EQ(CurrentThemeName(), QStringLiteral("Default"));
    EXPECT_TRUE(IsThemeRegistered(QStringLiteral("Default")));
    EXPECT_NE(dynamic_cast<TppWKVVclStyleTheme*>(CurrentTheme()), nullptr);
}

// A report template may name any of the report's classes; the program reads
// templates, so it must find each by name.
TEST(ProgramClasses, TheLinkedProgramFindsEveryClassATemplateMayName)
{
    RegisterProgramClasses();
    for (const char* name :
         {"TppReport", "TppChildReport", "TppTitleBand", "TppHeaderBand", "TppColumnHeaderBand", "TppDetailBand",
          "TppColumnFooterBand", "TppPageSummaryBand", "TppFooterBand", "TppSummaryBand", "TppPageStyle",
          "TppGroup", "TppGroupHeaderBand", "TppGroupFooterBand", "TppLabel", "TppDBText", "TppMemo", "TppDBMemo",
          "TppRichText", "TppDBRichText", "TppVariable", "TppSystemVariable", "TppCalc", "TppDBCalc", "TppShape",
          "TppLine", "TppImage", "TppDBImage", "TppRegion", "TppBarCode", "TppDBBarCode", "TppDesignLayers",
          "TppDesignLayer", "TppDBPipeline", "TppField", "TppMasterFieldLink", "TppSubReport", "TppReportModule"})
        EXPECT_NE(GetClass(QLatin1String(name)), nullptr) << name;
}

// The print road asks the form registry for its preview window and dialogs
// by their abstract classes; a program without them could show nothing.
TEST(ProgramClasses, TheLinkedProgramHasItsPreviewAndPrintDialogs)
{
    RegisterProgramClasses();
    for (const char* name :
         {"TppCustomPreviewer", "TppCustomPrintDialog", "TppCustomCancelDialog", "TppCustomNoDataDialog"})
        EXPECT_NE(FindFormClass(QLatin1String(name)), nullptr) << name;
}

} // namespace
