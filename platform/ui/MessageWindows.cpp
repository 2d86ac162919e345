#include "platform/ui/MessageWindows.h"

#include "platform/ui/MessageHooks.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/WidgetBridge.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <map>
#include <memory>

namespace {

struct TWindowRecord {
    TWndMethod Method;
    std::map<uintptr_t, std::unique_ptr<QTimer>> Timers;
};

struct TRegistry {
    std::map<TMessageWindowHandle, TWindowRecord> Windows;
    TMessageWindowHandle Next = 1;
};

// Never destroyed: windows held by other static objects are deallocated
// at the program's end, after any static of this file would be gone.
TRegistry& Registry()
{
    static TRegistry& registry = *new TRegistry;
    return registry;
}

TWindowRecord* Find(TMessageWindowHandle window)
{
    auto& windows = Registry().Windows;
    const auto found = windows.find(window);
    return found == windows.end() ? nullptr : &found->second;
}

// A timer leaves through the event loop: it may be the one whose tick runs.
void Retire(std::unique_ptr<QTimer> timer)
{
    timer->stop();
    timer.release()->deleteLater();
}

void SendToEveryWindow(uint32_t msg, uintptr_t wParam);
void PerformOnTopLevelControls(uint32_t msg);

// Tells the windows when the program's activation changes, once it has
// settled (a switch between two of its windows passes through inactive),
// and when the desktop's palette changes; tells the controls once when the
// desktop's style, theme or palette changed (a burst of Qt's events, one per
// widget, is one change).
class TSystemChangeWatcher : public QObject {
public:
    explicit TSystemChangeWatcher(QCoreApplication* app) : QObject(app), FActive(ApplicationActive())
    {
        app->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::WindowActivate || type == QEvent::WindowDeactivate ||
            type == QEvent::ApplicationStateChange)
            QTimer::singleShot(0, this, [this] { Check(); });
        // Qt tells the application object once and then each widget; the
        // platform's broadcast happens once.
        else if (type == QEvent::ApplicationPaletteChange && watched == parent())
            TWidgetBridge::Guarded([] { BroadcastSystemColorChange(); });
        if (type == QEvent::ApplicationPaletteChange || type == QEvent::PaletteChange ||
            type == QEvent::StyleChange || type == QEvent::ThemeChange)
            ScheduleStyleChange();
        return false;
    }

private:
    void Check()
    {
        const bool active = ApplicationActive();
        if (active == FActive)
            return;
        FActive = active;
        TWidgetBridge::Guarded([active] { BroadcastActivateApp(active); });
    }
    void ScheduleStyleChange()
    {
        if (FStylePending)
            return;
        FStylePending = true;
        QTimer::singleShot(0, this, [this] {
            FStylePending = false;
            TWidgetBridge::Guarded([] { BroadcastStyleChange(); });
        });
    }

    bool FActive;
    bool FStylePending = false;
};

} // namespace

void WatchSystemChanges()
{
    static QPointer<QCoreApplication> watched;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || watched == app)
        return;
    watched = app;
    new TSystemChangeWatcher(app); // owned by the application
}

TMessageWindowHandle AllocateHWnd(TWndMethod method)
{
    WatchSystemChanges();
    TRegistry& registry = Registry();
    const TMessageWindowHandle handle = registry.Next++;
    registry.Windows[handle].Method = std::move(method);
    return handle;
}

void DeallocateHWnd(TMessageWindowHandle window)
{
    TWindowRecord* record = Find(window);
    if (!record)
        return;
    for (auto& [id, timer] : record->Timers)
        Retire(std::move(timer));
    Registry().Windows.erase(window);
}

bool IsMessageWindow(TMessageWindowHandle window)
{
    return Find(window) != nullptr;
}

intptr_t SendMessage(TMessageWindowHandle window, uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    TWindowRecord* record = Find(window);
    if (!record || !record->Method)
        return 0;
    TMessage message{msg, wParam, lParam, 0};
    // A copy: the procedure may deallocate its own window.
    const TWndMethod method = record->Method;
    method(message);
    return message.Result;
}

bool PostMessage(TMessageWindowHandle window, uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    if (!Find(window) || !QCoreApplication::instance())
        return false;
    PostDelivery(QCoreApplication::instance(), msg,
                 [=] { TWidgetBridge::Guarded([&] { SendMessage(window, msg, wParam, lParam); }); });
    return true;
}

bool SetTimer(TMessageWindowHandle window, uintptr_t id, uint32_t elapseMs)
{
    TWindowRecord* record = Find(window);
    if (!record)
        return false;
    std::unique_ptr<QTimer>& timer = record->Timers[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        QObject::connect(timer.get(), &QTimer::timeout, [window, id] { PostMessage(window, WM_TIMER, id); });
    }
    timer->start(static_cast<int>(std::min<uint32_t>(elapseMs, INT32_MAX)));
    return true;
}

bool KillTimer(TMessageWindowHandle window, uintptr_t id)
{
    TWindowRecord* record = Find(window);
    if (!record)
        return false;
    const auto found = record->Timers.find(id);
    if (found == record->Timers.end())
        return false;
    Retire(std::move(found->second));
    record->Timers.erase(found);
    return true;
}

intptr_t DefWindowProc(TMessage& message)
{
    message.Result = 0;
    return 0;
}

namespace {

void SendToEveryWindow(uint32_t msg, uintptr_t wParam)
{
    // Handles first: a procedure may allocate or free windows while it runs.
    std::vector<TMessageWindowHandle> handles;
    for (const auto& [handle, record] : Registry().Windows)
        handles.push_back(handle);
    for (const TMessageWindowHandle handle : handles)
        SendMessage(handle, msg, wParam);
}

void PerformOnTopLevelControls(uint32_t msg)
{
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        windows.emplace_back(widget);
    for (const QPointer<QWidget>& window : windows)
        if (window)
            if (TWinControl* control = TWidgetBridge::ControlOf(window))
                control->Perform(msg);
}

} // namespace

void BroadcastSystemColorChange()
{
    SendToEveryWindow(WM_SYSCOLORCHANGE, 0);
    PerformOnTopLevelControls(WM_SYSCOLORCHANGE);
}

void BroadcastStyleChange()
{
    PerformOnTopLevelControls(CM_STYLECHANGED);
}

bool ChangeSystemColors(const std::vector<std::pair<int, TColor>>& entries)
{
    if (!SetSysColors(entries))
        return false;
    BroadcastSystemColorChange();
    return true;
}

void BroadcastSettingChange(uintptr_t action)
{
    SendToEveryWindow(WM_SETTINGCHANGE, action);
}

void BroadcastActivateApp(bool active)
{
    SendToEveryWindow(WM_ACTIVATEAPP, active ? 1 : 0);
}

void BroadcastThemeChanged()
{
    SendToEveryWindow(WM_THEMECHANGED, 0);
}
