#include "platform/ui/SystemSounds.h"

#include "platform/ui/XDesktop.h"

#include <dlfcn.h>

#include <cstdint>
#include <utility>

namespace {

// The library's context and the calls made on it, as its header declares
// them (the header itself is not needed to call them): each answers 0 on
// success; a play's properties are name and value pairs ended by a null.
struct ca_context;
using TCaContextCreate = int (*)(ca_context**);
using TCaContextDestroy = int (*)(ca_context*);
using TCaContextPlay = int (*)(ca_context*, uint32_t, ...);

TThemeSoundPlayer& PlayerInPlace()
{
    static TThemeSoundPlayer player;
    return player;
}

} // namespace

struct TDesktopSoundPlayer::TLibrary {
    TCaContextDestroy Destroy = nullptr;
    TCaContextPlay Play = nullptr;
    ca_context* Context = nullptr;
};

QString ThemeSoundName(const QString& systemEvent)
{
    if (systemEvent == QLatin1String("MenuPopup"))
        return QStringLiteral("menu-popup");
    if (systemEvent == QLatin1String("MenuCommand"))
        return QStringLiteral("menu-click");
    return {};
}

bool DesktopEventSoundsEnabled()
{
    return DesktopIntegerSetting(QByteArrayLiteral("Net/EnableEventSounds")).value_or(1) != 0;
}

bool SystemSoundEnabled(const QString& systemEvent)
{
    return !ThemeSoundName(systemEvent).isEmpty() && DesktopEventSoundsEnabled();
}

void PlaySystemSound(const QString& systemEvent)
{
    if (!SystemSoundEnabled(systemEvent))
        return;
    const QString name = ThemeSoundName(systemEvent);
    if (const TThemeSoundPlayer& player = PlayerInPlace()) {
        player(name);
        return;
    }
    static TDesktopSoundPlayer desktop;
    desktop.Play(name);
}

TThemeSoundPlayer SetThemeSoundPlayer(TThemeSoundPlayer player)
{
    return std::exchange(PlayerInPlace(), std::move(player));
}

TDesktopSoundPlayer::TDesktopSoundPlayer(QString library) : FLibraryName(std::move(library)) {}

TDesktopSoundPlayer::~TDesktopSoundPlayer()
{
    // The library stays mapped: the sound server's client it loaded may
    // still run threads of its own.
    if (FLibrary)
        FLibrary->Destroy(FLibrary->Context);
}

bool TDesktopSoundPlayer::Play(const QString& themeName)
{
    if (!FLoadTried) {
        FLoadTried = true;
        void* handle = dlopen(FLibraryName.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return false;
        const auto create = reinterpret_cast<TCaContextCreate>(dlsym(handle, "ca_context_create"));
        auto library = std::make_unique<TLibrary>();
        library->Destroy = reinterpret_cast<TCaContextDestroy>(dlsym(handle, "ca_context_destroy"));
        library->Play = reinterpret_cast<TCaContextPlay>(dlsym(handle, "ca_context_play"));
        if (create && library->Destroy && library->Play && create(&library->Context) == 0)
            FLibrary = std::move(library);
    }
    if (!FLibrary)
        return false;
    const QByteArray name = themeName.toUtf8();
    return FLibrary->Play(FLibrary->Context, 0, "event.id", name.constData(), static_cast<const char*>(nullptr)) == 0;
}
