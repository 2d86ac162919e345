// The program's visual-styles loader: the platform's library over the
// desktop's style, which the toolbar painters then follow.

#include "RecordingVisualStyles.h"
#include "report/toolbar/ppWKVPlatformStyles.h"
#include "report/toolbar/ppWKVThemes.h"

#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QPalette>
#include <QStyle>

#include <gtest/gtest.h>

namespace {

// Installs the platform's visual-styles loader, checks that the shared toolbar state takes its
// theme handles and colours from the desktop's style and palette, and then checks the environment
// variable that switches the library off.
TEST(WKVPlatformStyles, TheToolbarsFollowTheDesktopStyle)
{
    WKVThemeManager();
    SetVisualStylesLoader(LoadPlatformVisualStyles);
    // Drops a library bound earlier, so that the refresh binds through the loader just set.
    UnbindVisualStyles();
    TVisualStylesOn::Refresh();
    EXPECT_TRUE(UseVisualStyles());
    for (TppWKVThemeHandle handle : WKVSharedState().ThemeHandles)
        EXPECT_NE(handle, 0u);
    const QColor face = QApplication::palette().color(QPalette::Button);
    const QColor text = QApplication::palette().color(QPalette::ButtonText);
    EXPECT_EQ(WKVSharedState().SysToolbarColor, RGB(face.red(), face.green(), face.blue()));
    EXPECT_EQ(WKVSharedState().SysToolbarTextColor, RGB(text.red(), text.green(), text.blue()));
    // The desktop's style has the normal colour variant.
    QString file, color, size;
    ASSERT_TRUE(BoundVisualStyles()->GetCurrentThemeName(file, color, size));
    EXPECT_EQ(color, QStringLiteral("NormalColor"));
    EXPECT_EQ(file, QApplication::style()->name());
    // The loader is process-wide; an empty one, followed by the same unbind and refresh, leaves
    // styles off for later tests.
    SetVisualStylesLoader({});
    UnbindVisualStyles();
    TVisualStylesOn::Refresh();
    EXPECT_FALSE(UseVisualStyles());
}

TEST(WKVPlatformStyles, SwitchedOffThereIsNoLibrary)
{
    const QByteArray old = qgetenv("VELMIRA_VISUAL_STYLES");
    qputenv("VELMIRA_VISUAL_STYLES", "off");
    EXPECT_EQ(LoadPlatformVisualStyles(), nullptr);
    qunsetenv("VELMIRA_VISUAL_STYLES");
    EXPECT_NE(LoadPlatformVisualStyles(), nullptr);
    // A null array means the variable was not set before, and then it stays removed; an empty
    // value is put back.
    if (!old.isNull())
        qputenv("VELMIRA_VISUAL_STYLES", old);
}

} // namespace
