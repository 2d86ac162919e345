// The theme registry, the theme manager's shared state and its three-phase
// notices, and the frame geometry painters share.

#include "report/toolbar/ppWKVThemes.h"

#include "RecordingTheme.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"
#include "report/toolbar/ppWKDCommon.h"
#include "tests/support/ui/UiHarness.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks registering, counting and releasing themes by name, the shared state and notices of the
// theme manager, and the rectangles of drag handles, captions and close buttons. TListener writes
// down each message as "Msg/WParam", and the manager tests compare that list with the notices they
// expect, in order. ErrorOf turns a thrown exception into its text, so refusals can be compared as
// strings. Registered names, theme counters and shared state outlive a single test: names must
// differ between tests, counts are compared with an earlier reading, and the WKVManager fixture
// resets what its tests change.
class TListener : public IppWKVListener {
public:
    void WKVMessage(TMessage& message) override
    {
        Heard.append(QStringLiteral("%1/%2").arg(message.Msg).arg(message.WParam));
    }
    QStringList Heard;
};

// Gives an empty string when nothing is thrown, so comparing with a message also fails if the call
// wrongly succeeds. Exceptions not derived from Exception pass through to the test framework.
QString ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

TEST(WKVThemeRegistry, NamesAreCaseInsensitiveAndRegisteredOnce)
{
    RegisterTheme("RegistryOffice", ppWKVThemeClass<TRecordingTheme>());
    EXPECT_TRUE(IsThemeRegistered("registryoffice"));
    // The message repeats the name as this call spelled it, not as it was first registered.
    EXPECT_EQ(ErrorOf([] { RegisterTheme("registryoffice", ppWKVThemeClass<TRecordingTheme>()); }),
              "Theme registryoffice is already registered");
    EXPECT_EQ(ErrorOf([] { RegisterTheme("", ppWKVThemeClass<TRecordingTheme>()); }), "Cannot register theme");
    EXPECT_EQ(ErrorOf([] { RegisterTheme("NoClass", nullptr); }), "Cannot register theme");
    // The name itself was acceptable, so this shows that a refused registration leaves no entry
    // behind.
    EXPECT_FALSE(IsThemeRegistered("NoClass"));
    EXPECT_EQ(ErrorOf([] { AcquireTheme("Nowhere"); }), "Unknown theme Nowhere");

    TStringList names;
    ListThemeNames(&names);
    // The index found with any casing must fit the order of the list, which keeps the spelling
    // used at registration.
    EXPECT_EQ(names[IndexOfTheme("REGISTRYOFFICE")], "RegistryOffice");
    EXPECT_THROW(ListThemeNames(nullptr), EAssertionFailed);
}

TEST(WKVThemeRegistry, OneCountedInstancePerName)
{
    RegisterTheme("Counted", ppWKVThemeClass<TRecordingTheme>());
    const int32_t created = TRecordingTheme::Created();
    TppWKVTheme* first = AcquireTheme("Counted");
    TppWKVTheme* second = AcquireTheme("COUNTED");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetName(), "Counted");
    EXPECT_EQ(TRecordingTheme::Created(), created + 1);
    TppWKVThemeInfo info;
    FindThemeInfo("counted", info);
    EXPECT_EQ(info.RefCount, 2);
    EXPECT_EQ(info.ThemeInstance, first);

    ReleaseTheme(first);
    EXPECT_EQ(first, second) << "the variable is cleared only by the last release";
    const int32_t freed = TRecordingTheme::Freed();
    ReleaseTheme(second);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(TRecordingTheme::Freed(), freed + 1);
    // The entry survives the last release with no instance and a count of 0, so the name can be
    // acquired again below.
    FindThemeInfo("counted", info);
    EXPECT_EQ(info.ThemeInstance, nullptr);
    EXPECT_EQ(info.RefCount, 0);

    // Acquired again, a new instance is made.
    TppWKVTheme* again = AcquireTheme("Counted");
    EXPECT_EQ(TRecordingTheme::Created(), created + 2);
    // The registry did not hand out this object, so releasing it must fail and leave the caller's
    // pointer as it was.
    TRecordingTheme stray("Stray");
    TppWKVTheme* strayPointer = &stray;
    EXPECT_EQ(ErrorOf([&] { ReleaseTheme(strayPointer); }), "Cannot release theme");
    EXPECT_EQ(strayPointer, &stray);
    ReleaseTheme(again);
}

class WKVManager : public ::testing::Test {
protected:
    WKVManager() { AddThemeManagerNotification(&FListener); }
    // The listener is a member of the fixture, so it must leave the manager's list before it is
    // destroyed. Refresh comes last, once colours, platform flag and style are back, so that the
    // next test starts from a state worked out from them.
    ~WKVManager() override
    {
        RemoveThemeManagerNotification(&FListener);
        ResetSysColors();
        ppWKSystemSettings().FlatMenus = false;
        ::WKVThemeManager().SetFlatMenuStyle(0);
        ::WKVThemeManager().Refresh();
    }
    TListener FListener;
};

TEST_F(WKVManager, AWhiteButtonFaceReducesColoursAndIsToldInThreePhases)
{
    EXPECT_FALSE(WKVSharedState().ReducedColors);
    EXPECT_FALSE(WKVSharedState().LowColorDisplay);
    ChangeSystemColors({{15, clWhite}});
    EXPECT_TRUE(WKVSharedState().ReducedColors);
    // The whole list is compared, so a repeated, missing or reordered phase fails as well.
    EXPECT_EQ(FListener.Heard, (QStringList{"1336/1", "1336/2", "1336/3"}));
}

// The desktop's palette changing is a system-colour change: the themes are
// told in three phases, the colours themselves staying the fixed table.
TEST_F(WKVManager, APaletteChangeOfTheDesktopIsToldInThreePhases)
{
    ::WKVThemeManager();
    // What earlier cases set going (an activation's phases) is told first.
    UiTest::ProcessEvents();
    FListener.Heard.clear();
    // Nothing is called between this declaration and the check, so the notices must already have
    // come when the object is constructed.
    UiTest::TPaletteChange change;
    EXPECT_EQ(FListener.Heard, (QStringList{"1336/1", "1336/2", "1336/3"}));
    EXPECT_FALSE(WKVSharedState().ReducedColors);
}

TEST_F(WKVManager, TheProgramsActivationIsToldAsPhasesFourAndFive)
{
    UiTest::TUiApp app;
    TForm* form = app.App().CreateForm<TForm>();
    UiTest::ShowForm(form);
    ::WKVThemeManager();
    FListener.Heard.clear();
    // No window of the program is active once its only form is hidden.
    form->Hide();
    // The activation change arrives through the event loop, so the test waits for it instead of
    // checking at once.
    EXPECT_TRUE(UiTest::WaitUntil([this] { return FListener.Heard.contains("1336/5"); }));
    UiTest::ShowForm(form);
    EXPECT_TRUE(UiTest::WaitUntil([this] { return FListener.Heard.contains("1336/4"); }));
    EXPECT_EQ(FListener.Heard, (QStringList{"1336/5", "1336/4"})) << "a change alone, no refresh";
}

TEST_F(WKVManager, FlatMenusFollowThePlatformAndTheStyle)
{
    struct Case {
        bool PlatformFlat;
        int32_t Style;
        bool Flat;
        TColor Menu, MenuText;
    };
    // Style 0 follows the platform, 1 is never flat and 2 is always flat. The menu colours stay
    // clMenu and clMenuText while the result agrees with the platform. Forcing flat off on a flat
    // platform gives the button colours, and forcing it on elsewhere gives the window colours.
    const Case cases[] = {
        {true, 0, true, clMenu, clMenuText},     {true, 1, false, clBtnFace, clBtnText},
        {true, 2, true, clMenu, clMenuText},     {false, 0, false, clMenu, clMenuText},
        {false, 1, false, clMenu, clMenuText},   {false, 2, true, clWindow, clWindowText},
    };
    for (const Case& c : cases) {
        ppWKSystemSettings().FlatMenus = c.PlatformFlat;
        ::WKVThemeManager().SetFlatMenuStyle(c.Style);
        ::WKVThemeManager().Refresh();
        const TppWKVSharedState& state = WKVSharedState();
        EXPECT_EQ(state.FlatMenus, c.Flat) << c.PlatformFlat << " " << c.Style;
        EXPECT_EQ(state.SysMenuColor, c.Menu) << c.PlatformFlat << " " << c.Style;
        EXPECT_EQ(state.SysMenuTextColor, c.MenuText) << c.PlatformFlat << " " << c.Style;
    }
    EXPECT_FALSE(WKVSharedState().VisualStylesActive);
    // Setting the style to a new value told the listeners; the same value does not.
    FListener.Heard.clear();
    ::WKVThemeManager().SetFlatMenuStyle(2);
    // The last row of the table left the style at 2, so the call above repeats it; a table ending
    // in another style would break this check.
    EXPECT_TRUE(FListener.Heard.isEmpty());
}

TEST(WKVThemeGeometry, DragHandlesAndCloseButtons)
{
    struct Case {
        bool AllowDrag;
        int32_t CloseState;
        int32_t Style;
        int32_t Size;
    };
    // Without dragging the size is 0 even with a close button. With one, styles 1 and 2 both give
    // 14; without one, the style decides: 9, 0 or 6.
    const Case cases[] = {{false, 1, 0, 0}, {true, 1, 1, 14}, {true, 5, 2, 14}, {true, 0, 0, 9},
                          {true, 0, 1, 0},  {true, 0, 2, 6}};
    for (const Case& c : cases) {
        TppWKVToolbarInfo info;
        info.AllowDrag = c.AllowDrag;
        info.CloseButtonState = c.CloseState;
        info.DragHandleStyle = c.Style;
        EXPECT_EQ(GetDragHandleSize(info), c.Size) << c.AllowDrag << " " << c.CloseState << " " << c.Style;
    }
    TppWKVToolbarInfo toolbar;
    toolbar.AllowDrag = true;
    toolbar.CloseButtonState = CDBS_VISIBLE;
    toolbar.BorderSize = {2, 3};
    toolbar.ClientWidth = 40;
    TRect close;
    GetDockedCloseButtonRect(toolbar, close);
    // The button is 13 pixels square and starts at the border: 2 + 13 = 15 and 3 + 13 = 16.
    EXPECT_EQ(close, TRect(2, 3, 15, 16));
    toolbar.IsVertical = true;
    GetDockedCloseButtonRect(toolbar, close);
    // On a vertical toolbar it moves to the right end of the client area: 2 + 40 = 42, and 42 - 13
    // = 29.
    EXPECT_EQ(close, TRect(29, 3, 42, 16));

    TppWKVWindowInfo window;
    window.ClientWidth = 100;
    window.FloatingBorderSize = {3, 3};
    TRect caption;
    GetFloatingCaptionRect(window, true, true, caption);
    // The caption starts inside the border and leaves 16 pixels for the close button: 3 + 100 - 16
    // = 87.
    EXPECT_EQ(caption, TRect(3, 3, 87, 19));
    GetFloatingCloseButtonRect(window, false, caption);
    // The variable now holds the button's rectangle. Here the border is not added, so it spans 100
    // - 16 = 84 to 100 from the top at 0.
    EXPECT_EQ(caption, TRect(84, 0, 100, 16));
}

} // namespace
