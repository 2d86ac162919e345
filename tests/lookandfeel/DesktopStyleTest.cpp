// The look-and-feel library over the platform's visual styles: the binding
// and the theme manager answer from the desktop's style, its changes reach
// the listeners, composition follows the compositing manager, and the
// native painter draws what the style draws.

#include "lookandfeel/qaDWMApi.h"
#include "lookandfeel/qaLookAndFeelPainters.h"
#include "lookandfeel/qaLookAndFeels.h"
#include "lookandfeel/qeCore.h"
#include "lookandfeel/qeThemeManager.h"
#include "platform/ui/Controls.h"
#include "tests/lookandfeel/LookAndFeelTestTools.h"
#include "tests/support/ui/UiHarness.h"

#include <QApplication>
#include <QStyle>

#include <gtest/gtest.h>

namespace {

using LookAndFeelTest::TVisualStylesScope;


// Gives each drawing the same white background, so that pixels a style leaves untouched or blends
// still compare equal between two bitmaps.
std::unique_ptr<TqaBitmap> White(int32_t w, int32_t h)
{
    auto bitmap = std::make_unique<TqaBitmap>(w, h, pf32bit);
    bitmap->GetqaCanvas()->FillRect(bitmap->GetClientRect(), clWhite);
    return bitmap;
}

TEST(qeDesktopStyle, EveryKindWithAStyleClassOpens)
{
    TVisualStylesScope styles;
    ASSERT_TRUE(IsUxThemeLoaded());
    EXPECT_TRUE(VisualStylesEnabled());
    // The kinds expected to have no style class; the loop expects each other kind to open, so a
    // kind that gains or loses its class must be changed here too.
    const TqeThemedObjectTypes none{totClock, totPage, totStartPanel, totTaskBand, totTaskBar, totTrayNotify};
    // The kinds are cast from 0 to 24, so one added beyond that is not tested until the bound is
    // raised.
    for (int kind = 0; kind < 25; ++kind) {
        const auto k = TqeThemedObjectType(kind);
        EXPECT_EQ(VisualStylesEnabled({k}), !none.Contains(k)) << ThemedObjectClassName(k).toStdString();
    }
    // The native painter is what a control asking for the native style gets.
    TqaLookAndFeel settings(nullptr);
    settings.SetNativeStyle(true);
    EXPECT_EQ(settings.GetActiveStyle(), lfsNative);
    // Compares pointers: the settings must hand out the manager's own native painter, not an equal
    // copy.
    EXPECT_EQ(settings.GetAvailablePainter({totButton, totScrollBar}), PaintersManager()->GetPainter(lfsNative));
}

TEST(qeDesktopStyle, WithTheLibraryOffTheClassicRoadStays)
{
    // A null library leaves no theme to open: handles come back as 0, and a request for the native
    // style resolves to some other active style.
    TVisualStylesScope styles(nullptr);
    EXPECT_FALSE(VisualStylesEnabled({totButton}));
    EXPECT_EQ(AcquireThemeHandle(totButton), 0u);
    TqaLookAndFeel settings(nullptr);
    settings.SetNativeStyle(true);
    EXPECT_NE(settings.GetActiveStyle(), lfsNative);
}

TEST(qeDesktopStyle, APaletteChangeReachesTheListenersWithFreshHandles)
{
    TVisualStylesScope styles;
    const TqeThemeHandle before = AcquireThemeHandle(totButton);
    ASSERT_NE(before, 0u);
    TqeThemeChangedNotificator listener;
    int heard = 0;
    TqeThemeHandle during = 0;
    // The handle is acquired inside the callback to show that the old ones are already dropped
    // when listeners are told. If they were renewed only afterwards, during would equal before.
    listener.OnThemeChanged = [&] {
        ++heard;
        during = AcquireThemeHandle(totButton);
    };
    const QPalette old = QApplication::palette();
    QApplication::setPalette(QPalette(Qt::darkCyan));
    // The notice arrives through the event loop. Two passes also let through anything posted
    // during the first, so a repeated notice would raise heard to 2.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, 1);
    EXPECT_NE(during, 0u);
    EXPECT_NE(during, before);
    // The palette belongs to the whole application, so it is restored, and the resulting events
    // are handled while the listener and the style scope still exist.
    QApplication::setPalette(old);
    QCoreApplication::processEvents();
}

TEST(qeDesktopStyle, CompositionIsOnWhereACompositingManagerRuns)
{
    LoadDwmApi(&DesktopCompositionExports());
    // Availability depends on the system version alone, while composition also needs a running
    // manager. The expected values are computed from the current desktop, so the test holds with
    // or without one.
    EXPECT_EQ(IsDwmAvailable(), OsWindowsVistaUp);
    EXPECT_EQ(IsDwmCompositionEnabled(), OsWindowsVistaUp && CompositingManagerRunning());
    // Loading null unbinds the exports, so composition reads as off even where a manager runs, and
    // the binding is not left for later tests.
    LoadDwmApi(nullptr);
    EXPECT_FALSE(IsDwmCompositionEnabled());
}

// The native painter's push button and scroll-bar arrow are the style's
// own parts, and so change with the style.
TEST(qeDesktopStyle, NativeButtonsAndScrollBarsFollowTheStyle)
{
    TVisualStylesScope styles;
    // Fetched once, before the loop, so the same painter object has to follow both style changes.
    TqaCustomLookAndFeelPainter* native = PaintersManager()->GetPainter(lfsNative);
    std::map<std::string, std::vector<uint32_t>> buttons, arrows;
    for (const char* styleName : {"Fusion", "Windows"}) {
        UiTest::TStyleScope scope(styleName);
        auto button = White(50, 24), expected = White(50, 24);
        native->DrawButton(button->GetqaCanvas(), button->GetClientRect(), QString(), qabsNormal);
        // The expected picture is drawn straight from the theme, with part 1 in state 1. The
        // handle is acquired after the style has been switched, so it belongs to the style of this
        // round.
        DrawThemeBackground(AcquireThemeHandle(totButton), *expected->GetCanvas(), 1, 1, expected->GetClientRect());
        EXPECT_EQ(LookAndFeelTest::Pixels(button.get()), LookAndFeelTest::Pixels(expected.get())) << styleName;
        buttons[styleName] = LookAndFeelTest::Pixels(button.get());
        auto arrow = White(17, 17), expectedArrow = White(17, 17);
        native->DrawScrollBarPart(arrow->GetqaCanvas(), false, arrow->GetClientRect(), sbpLineUp, qabsNormal);
        DrawThemeBackground(AcquireThemeHandle(totScrollBar), *expectedArrow->GetCanvas(), 1, 1,
                            expectedArrow->GetClientRect());
        EXPECT_EQ(LookAndFeelTest::Pixels(arrow.get()), LookAndFeelTest::Pixels(expectedArrow.get())) << styleName;
        arrows[styleName] = LookAndFeelTest::Pixels(arrow.get());
    }
    // Matching the theme in each round would also pass if both styles drew alike; these checks
    // show that the style really changed the picture.
    EXPECT_NE(buttons["Fusion"], buttons["Windows"]);
    EXPECT_NE(arrows["Fusion"], arrows["Windows"]);
}

} // namespace
