// The platform-look painter over the platform's visual-styles library, as
// the program binds it: toolbar buttons in their states, a dock, a status
// bar and a floating frame drawn by the desktop's style, in Fusion and in
// the Windows style, saved to be looked at.

#include "ThemeCanvas.h"
#include "report/themes/ppWKVDefaultTheme.h"
#include "report/toolbar/ppWKVPlatformStyles.h"
#include "report/toolbar/ppWKVThemes.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

TppWKVItemInfo Button(TppWKVHoverKind hover, bool pushed, bool selected, bool enabled = true)
{
    TppWKVItemInfo info;
    info.ViewType = VIEW_PLAIN_TOOLBAR;
    info.Enabled = enabled;
    info.HoverKind = hover;
    info.Pushed = pushed;
    info.Selected = selected;
    return info;
}

// The scene: five buttons (idle, hot, pushed, checked, disabled) on a
// dock, a status bar below, a floating frame beside.
QImage Scene()
{
    TppWKVDefaultTheme theme(QStringLiteral("Platform"));
    TThemeCanvas canvas(260, 80);
    theme.PaintDock(canvas.Canvas(), TRect(0, 0, 130, 30), TRect(0, 0, 130, 30), 1);
    const TppWKVItemInfo states[] = {Button(hkNone, false, false), Button(hkMouseHover, false, false),
                                     Button(hkMouseHover, true, false), Button(hkNone, false, true),
                                     Button(hkNone, false, false, false)};
    for (int32_t i = 0; i < 5; ++i)
        theme.PaintButton(canvas.Canvas(), TRect(4 + 24 * i, 4, 26 + 24 * i, 26), states[i]);
    for (int32_t part = 0; part < 4; ++part) {
        TRect r(part * 32, 56, part * 32 + 32, 78);
        theme.PaintStatusBar(canvas.Canvas(), r, part);
    }
    TppWKVWindowInfo frame;
    frame.ViewType = VIEW_PLAIN_TOOLBAR | VIEW_FLOATING;
    frame.FloatingBorderSize = TPoint(3, 3);
    frame.ClientWidth = 114;
    frame.ClientHeight = 40;
    frame.ShowCaption = true;
    frame.Caption = QStringLiteral("Tools");
    frame.Active = true;
    frame.CloseButtonState = CDBS_VISIBLE;
    frame.RedrawPart = WRP_BORDER | WRP_CAPTION | WRP_CLOSEBTN;
    theme.PaintFloatingBorder(canvas.Canvas(), TRect(136, 4, 256, 64), frame);
    return canvas.Bitmap().GetDib().ToQImage(TDibAlpha::Ignored);
}

TEST(WKVPlatformLook, ThePlatformLookFollowsTheDesktopStyle)
{
    WKVThemeManager();
    SetVisualStylesLoader(LoadPlatformVisualStyles);
    UnbindVisualStyles();
    WKVThemeManager().Refresh();
    ASSERT_TRUE(UseVisualStyles());
    std::vector<QImage> scenes;
    for (const char* style : {"Fusion", "Windows"}) {
        UiTest::TStyleScope scope(style);
        WKVThemeManager().Refresh();
        scenes.push_back(Scene());
        scenes.back().save(
            TestOutput::FilePath(QStringLiteral("platform-look-%1.png").arg(QString::fromLatin1(style).toLower())));
        // A hot button has a face of its own; an idle one shows the dock.
        const QImage& scene = scenes.back();
        EXPECT_NE(scene.copy(28, 4, 22, 22), scene.copy(4, 4, 22, 22)) << style;
    }
    EXPECT_NE(scenes[0], scenes[1]);
    SetVisualStylesLoader({});
    UnbindVisualStyles();
    WKVThemeManager().Refresh();
}

} // namespace
