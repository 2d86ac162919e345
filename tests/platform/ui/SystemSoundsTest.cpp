// The system's event sounds, played through the desktop's sound theme.

#include "platform/ui/SystemSounds.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <vector>

TEST(SystemSounds, TheMenuEventsPlayTheThemesMenuSoundsAndOthersNothing)
{
    struct Case {
        QString Event;
        std::vector<QString> Heard;
    };
    const Case cases[] = {
        {QStringLiteral("MenuPopup"), {QStringLiteral("menu-popup")}},
        {QStringLiteral("MenuCommand"), {QStringLiteral("menu-click")}},
        {QStringLiteral("SystemExit"), {}},
        {QString(), {}},
    };
    for (const Case& c : cases) {
        std::vector<QString> heard;
        const TThemeSoundPlayer desktop = SetThemeSoundPlayer([&](const QString& name) { heard.push_back(name); });
        PlaySystemSound(c.Event);
        SetThemeSoundPlayer(desktop);
        EXPECT_EQ(heard, c.Heard) << c.Event.toStdString();
    }
}

TEST(SystemSounds, WithoutTheSoundLibraryNothingPlaysAndNothingFails)
{
    TDesktopSoundPlayer player(QStringLiteral("libvelmira-no-sound-library.so.0"));
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(player.Play(QStringLiteral("menu-popup")));
}

TEST(SystemSounds, TheDesktopsPlayerFindsNoSoundTheThemeLacks)
{
    void* library = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        GTEST_SKIP() << "libcanberra.so.0 is not installed";
    dlclose(library);
    // With or without a sound server: a sound no theme has never starts,
    // and a menu's sound starts only where a server and a theme are.
    TDesktopSoundPlayer player;
    EXPECT_FALSE(player.Play(QStringLiteral("velmira-no-such-sound")));
    EXPECT_NO_THROW(player.Play(QStringLiteral("menu-popup")));
}
