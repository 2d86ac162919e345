// The visual-style binding and the theme manager's style handles: bound
// once through the loader, opened per class only while styles are usable,
// closed on every refresh, all closed again when an opening fails; with the
// program's loader (no library) nothing is bound and nothing opened.

#include "RecordingVisualStyles.h"
#include "report/toolbar/ppWKVThemes.h"
#include "report/toolbar/ppWKVUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

bool NoHandleOpen()
{
    for (TppWKVThemeHandle handle : WKVSharedState().ThemeHandles)
        if (handle)
            return false;
    return true;
}

TEST(WKVVisualStyles, TheProgramHasNoLibrarySoNothingIsBoundOrOpened)
{
    TVisualStylesOn::Refresh();
    EXPECT_FALSE(BindVisualStyles());
    EXPECT_EQ(BoundVisualStyles(), nullptr);
    EXPECT_FALSE(VisualStylesUsable());
    EXPECT_FALSE(UseVisualStyles());
    EXPECT_TRUE(NoHandleOpen());
    EXPECT_EQ(WKVSharedState().SysToolbarColor, clBtnFace);
    EXPECT_EQ(WKVSharedState().SysToolbarTextColor, clBtnText);
}

TEST(WKVVisualStyles, TheLibraryIsLoadedOnceUntilUnbound)
{
    int32_t loads = 0;
    auto library = std::make_shared<TRecordingVisualStyles>();
    SetVisualStylesLoader([&] {
        ++loads;
        return library;
    });
    UnbindVisualStyles();
    EXPECT_TRUE(BindVisualStyles());
    EXPECT_TRUE(BindVisualStyles());
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(BoundVisualStyles(), library.get());

    // Usable only when the application is themed and a style is active.
    for (const auto& [themed, active] : {std::pair{true, true}, {true, false}, {false, true}}) {
        library->AppThemed = themed;
        library->ThemeActive = active;
        EXPECT_EQ(VisualStylesUsable(), themed && active);
    }
    UnbindVisualStyles();
    EXPECT_FALSE(VisualStylesUsable());
    EXPECT_TRUE(BindVisualStyles());
    EXPECT_EQ(loads, 2);
    SetVisualStylesLoader({});
    UnbindVisualStyles();
}

TEST(WKVVisualStyles, RefreshOpensEveryClassForTheUtilityWindowAndClosesThemFirst)
{
    auto library = std::make_shared<TRecordingVisualStyles>();
    library->Colors[{QStringLiteral("TOOLBAR"), 0, 0, TMT_FILLCOLOR}] = 0x102030;
    library->Colors[{QStringLiteral("TOOLBAR"), 0, 0, TMT_TEXTCOLOR}] = 0x405060;
    {
        TVisualStylesOn styles(library);
        EXPECT_TRUE(UseVisualStyles());
        EXPECT_EQ(library->OpenedClasses,
                  (std::vector<QString>{"BUTTON", "SCROLLBAR", "REBAR", "TOOLBAR", "WINDOW", "COMBOBOX",
                                        "EXPLORERBAR", "STATUS", "SPIN"}));
        EXPECT_NE(library->OpenedFor, 0u) << "the handles belong to the manager's utility window";
        EXPECT_EQ(library->OpenHandles.size(), WKV_STYLE_CLASS_COUNT);
        for (size_t i = 0; i < WKV_STYLE_CLASS_COUNT; ++i) {
            const auto styleClass = static_cast<TppWKVStyleClass>(i);
            EXPECT_EQ(ThemeHandle(styleClass), TRecordingVisualStyles::HandleOf(styleClass));
        }
        // The toolbar class's part 0, state 0 colours.
        EXPECT_EQ(WKVSharedState().SysToolbarColor, 0x102030);
        EXPECT_EQ(WKVSharedState().SysToolbarTextColor, 0x405060);

        // A refresh closes the old handles before it opens new ones.
        library->OpenedClasses.clear();
        TVisualStylesOn::Refresh();
        EXPECT_EQ(library->OpenedClasses.size(), WKV_STYLE_CLASS_COUNT);
        EXPECT_EQ(library->OpenHandles.size(), WKV_STYLE_CLASS_COUNT);

        // Switched off by the manager: nothing open, the classic colours.
        WKVThemeManager().SetEnableVisualStyles(false);
        EXPECT_FALSE(UseVisualStyles());
        EXPECT_TRUE(library->OpenHandles.empty());
        EXPECT_TRUE(NoHandleOpen());
        EXPECT_EQ(WKVSharedState().SysToolbarColor, clBtnFace);
        WKVThemeManager().SetEnableVisualStyles(true);
        EXPECT_TRUE(UseVisualStyles());
        EXPECT_EQ(library->OpenHandles.size(), WKV_STYLE_CLASS_COUNT);
    }
    // The program's loader again: everything closed.
    EXPECT_TRUE(library->OpenHandles.empty());
    EXPECT_FALSE(UseVisualStyles());
    EXPECT_TRUE(NoHandleOpen());
}

TEST(WKVVisualStyles, NoHandleIsOpenedWhileStylesAreNotUsable)
{
    auto library = std::make_shared<TRecordingVisualStyles>();
    library->ThemeActive = false;
    TVisualStylesOn styles(library);
    EXPECT_FALSE(UseVisualStyles());
    EXPECT_TRUE(library->OpenedClasses.empty());
    EXPECT_TRUE(NoHandleOpen());
}

TEST(WKVVisualStyles, AFailedOpeningClosesEveryHandleAndLeavesTheClassicLook)
{
    auto library = std::make_shared<TRecordingVisualStyles>();
    library->FailingClass = QStringLiteral("WINDOW");
    library->Colors[{QStringLiteral("TOOLBAR"), 0, 0, TMT_FILLCOLOR}] = 0x102030;
    TVisualStylesOn styles(library);
    EXPECT_EQ(library->OpenedClasses.size(), 4u) << "BUTTON, SCROLLBAR, REBAR and TOOLBAR opened first";
    EXPECT_TRUE(library->OpenHandles.empty());
    EXPECT_TRUE(NoHandleOpen());
    EXPECT_FALSE(UseVisualStyles());
    EXPECT_EQ(WKVSharedState().SysToolbarColor, clBtnFace);
}

} // namespace
