#pragma once
// The system's event sounds on this desktop. The program names an event as
// the system does ("MenuPopup", "MenuCommand"); it plays the sound of the
// same meaning in the desktop's sound theme, named as the freedesktop sound
// theme names them ("menu-popup", "menu-click"), through libcanberra. The
// library is loaded on the first sound, so that a process that never sounds
// maps neither it nor the sound server's client it brings. A sound starts
// without waiting for it to end and without cutting off one that plays;
// without the library, a sound server or the theme's sound nothing plays,
// and nothing fails. Where the user has switched the desktop's event sounds
// off, nothing plays at all.

#include <QString>

#include <functional>
#include <memory>

// The theme's name of a system event; empty for an event it has no sound for.
QString ThemeSoundName(const QString& systemEvent);
// Whether the desktop lets event sounds play: its settings manager's
// "Net/EnableEventSounds" (XSETTINGS), the switch GTK programs follow too;
// on where no settings manager runs or it does not say, as GTK has it.
bool DesktopEventSoundsEnabled();
// Whether the event has a sound and the desktop lets it play.
bool SystemSoundEnabled(const QString& systemEvent);
// Plays the event's sound, when it has one and the desktop lets it play.
void PlaySystemSound(const QString& systemEvent);

// What plays a theme sound by its name.
using TThemeSoundPlayer = std::function<void(const QString& themeName)>;
// Puts a player in place of the desktop's (tests hear what would play; an
// empty one brings the desktop's back) and gives back the one it replaces.
TThemeSoundPlayer SetThemeSoundPlayer(TThemeSoundPlayer player);

// The desktop's player, over the sound library of that file name, loaded on
// the first sound and kept until the player goes.
class TDesktopSoundPlayer {
public:
    explicit TDesktopSoundPlayer(QString library = QStringLiteral("libcanberra.so.0"));
    ~TDesktopSoundPlayer();
    TDesktopSoundPlayer(const TDesktopSoundPlayer&) = delete;
    TDesktopSoundPlayer& operator=(const TDesktopSoundPlayer&) = delete;

    // Whether the sound started: false without the library, a sound server
    // or that sound in the theme.
    bool Play(const QString& themeName);

private:
    struct TLibrary;
    QString FLibraryName;
    bool FLoadTried = false;
    std::unique_ptr<TLibrary> FLibrary;
};
