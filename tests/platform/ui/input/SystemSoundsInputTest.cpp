// Event sounds follow the desktop's switch: a settings manager of the test's
// own, on a connection of its own to the test's X server, owns the XSETTINGS
// selection and says "Net/EnableEventSounds" is on, off, or nothing of it;
// and with no manager at all the sounds play, as GTK programs have it.

#include "platform/ui/SystemSounds.h"
#include "tests/platform/ui/XSettingsBytes.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// A settings manager: a window of its own that owns _XSETTINGS_S0 and holds
// the settings in its _XSETTINGS_SETTINGS property, for as long as the
// object lives.
class TSettingsManager {
public:
    explicit TSettingsManager(const QByteArray& settings) : FConnection(xcb_connect(nullptr, nullptr))
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
        FWindow = xcb_generate_id(FConnection);
        xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, FWindow, root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t property = Atom("_XSETTINGS_SETTINGS");
        xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, FWindow, property, property, 8,
                            uint32_t(settings.size()), settings.constData());
        xcb_set_selection_owner(FConnection, FWindow, Atom("_XSETTINGS_S0"), XCB_CURRENT_TIME);
        // Answered once the server has done all of the above, so the
        // program asks after it.
        std::free(xcb_get_selection_owner_reply(
            FConnection, xcb_get_selection_owner(FConnection, Atom("_XSETTINGS_S0")), nullptr));
    }
    ~TSettingsManager()
    {
        // The selection goes with the window; the server has done so once
        // it answers.
        xcb_destroy_window(FConnection, FWindow);
        std::free(xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
        xcb_disconnect(FConnection);
    }
    TSettingsManager(const TSettingsManager&) = delete;
    TSettingsManager& operator=(const TSettingsManager&) = delete;

private:
    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            FConnection, xcb_intern_atom(FConnection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    xcb_connection_t* FConnection;
    xcb_window_t FWindow = XCB_WINDOW_NONE;
};

// What the menu's events play, heard by a player the test puts in place.
std::vector<QString> HeardFromTheMenu()
{
    std::vector<QString> heard;
    const TThemeSoundPlayer desktop = SetThemeSoundPlayer([&](const QString& name) { heard.push_back(name); });
    PlaySystemSound(QStringLiteral("MenuPopup"));
    PlaySystemSound(QStringLiteral("MenuCommand"));
    SetThemeSoundPlayer(desktop);
    return heard;
}

} // namespace

TEST(DesktopEventSounds, TheMenuSoundsFollowTheSettingsManagersSwitch)
{
    const std::vector<QString> menu{QStringLiteral("menu-popup"), QStringLiteral("menu-click")};
    struct Case {
        const char* Desktop;
        std::optional<std::vector<XSettingsTest::TSetting>> Settings; // none: no manager runs
        bool Enabled;
    };
    const Case cases[] = {
        {"no settings manager", std::nullopt, true},
        {"sounds switched off", std::vector<XSettingsTest::TSetting>{{"Net/ThemeName", QByteArray("Adwaita")},
                                                                     {"Net/EnableEventSounds", 0}},
         false},
        {"sounds switched on", std::vector<XSettingsTest::TSetting>{{"Net/EnableEventSounds", 1}}, true},
        {"a manager that says nothing of sounds",
         std::vector<XSettingsTest::TSetting>{{"Net/ThemeName", QByteArray("Adwaita")}}, true},
        {"off, said most significant byte first",
         std::vector<XSettingsTest::TSetting>{{"Net/EnableEventSounds", 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Desktop);
        std::optional<TSettingsManager> manager;
        if (c.Settings)
            manager.emplace(XSettingsTest::Property(*c.Settings, std::strstr(c.Desktop, "most significant") != nullptr));
        EXPECT_EQ(DesktopEventSoundsEnabled(), c.Enabled);
        EXPECT_EQ(SystemSoundEnabled(QStringLiteral("MenuPopup")), c.Enabled);
        EXPECT_EQ(SystemSoundEnabled(QStringLiteral("MenuCommand")), c.Enabled);
        // An event with no sound is never enabled.
        EXPECT_FALSE(SystemSoundEnabled(QStringLiteral("SystemExit")));
        EXPECT_EQ(HeardFromTheMenu(), c.Enabled ? menu : std::vector<QString>{});
    }
}
