/*
 * Turns Qt events into window messages for registered hooks, and keeps a second, separate list of
 * hooks for input messages. Window hooks are fed by one event filter on the application object,
 * which queues each report through a zero timer, so they run from the event loop and not inside
 * the event. Input hooks run directly within CallMessageHooks. Both lists are keyed by rising
 * numbers, so hooks run in the order they were added.
 */
#include "platform/ui/MessageHooks.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>

namespace {

class THookFilter : public QObject {
public:
    std::map<int, TWindowHookProc> Procs;
    int NextKey = 1;
    bool WasActive = false;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        uint32_t msg = WM_WINDOWPOSCHANGED;
        uintptr_t flags = 0;
        switch (event->type()) {
        case QEvent::Show:
            flags = SWP_SHOWWINDOW;
            break;
        case QEvent::Hide:
            flags = SWP_HIDEWINDOW;
            break;
        case QEvent::WindowStateChange:
            flags = SWP_FRAMECHANGED;
            break;
        case QEvent::WindowActivate:
            QTimer::singleShot(0, this, [this] { CheckActivation(); });
            msg = WM_ACTIVATE;
            flags = 1;
            break;
        case QEvent::WindowDeactivate:
        case QEvent::ApplicationStateChange:
            // The activation has settled once the events of the switch
            // between two windows are through.
            QTimer::singleShot(0, this, [this] { CheckActivation(); });
            return false;
        default:
            return false;
        }
        // The filter sits on the application and sees the events of child widgets and plain
        // objects too; only top-level widgets are reported.
        if (!watched->isWidgetType() || !static_cast<QWidget*>(watched)->isWindow())
            return false;
        // The window handles the event first; the hooks hear of it after.
        QPointer<QWidget> widget(static_cast<QWidget*>(watched));
        // The widget may be deleted before the timer fires; the QPointer is then null and nothing
        // is sent.
        QTimer::singleShot(0, this, [this, widget, msg, flags] {
            if (TWinControl* control = widget ? FindControl(widget) : nullptr)
                Call(control, msg, flags);
        });
        return false;
    }

    void CheckActivation()
    {
        // Moving from one window to another queues two checks, but both find the program active as
        // before, so no hook is called. When the last active window goes, the first check sends 0
        // and later ones find no change.
        const bool active = ApplicationActive();
        if (active == WasActive)
            return;
        WasActive = active;
        Call(nullptr, WM_ACTIVATEAPP, active ? 1 : 0);
    }

    void Call(TWinControl* control, uint32_t msg, uintptr_t wParam)
    {
        // A hook may remove itself or another while it runs.
        std::vector<int> keys;
        for (const auto& [key, proc] : Procs)
            keys.push_back(key);
        // Each key is looked up again, so a hook removed during the round is skipped and one added
        // during it waits for the next.
        for (int key : keys)
            if (auto it = Procs.find(key); it != Procs.end()) {
                // The copy keeps the function alive if the hook erases its own entry.
                const TWindowHookProc proc = it->second;
                proc(control, msg, wParam);
            }
    }
};

std::unique_ptr<THookFilter>& Filter()
{
    static std::unique_ptr<THookFilter> filter;
    return filter;
}

} // namespace

int AddWindowHook(TWindowHookProc proc)
{
    auto& filter = Filter();
    if (!filter)
        filter = std::make_unique<THookFilter>();
    if (filter->Procs.empty()) {
        // The starting state is taken here so that the first hook hears only later changes.
        filter->WasActive = ApplicationActive();
        if (qApp)
            qApp->installEventFilter(filter.get());
    }
    const int key = filter->NextKey++;
    filter->Procs.emplace(key, std::move(proc));
    return key;
}

void RemoveWindowHook(int key)
{
    auto& filter = Filter();
    if (!filter)
        return;
    // The filter object stays (a hook may be removing itself from inside
    // a call); only its watching ends.
    if (filter->Procs.erase(key) != 0 && filter->Procs.empty() && qApp)
        qApp->removeEventFilter(filter.get());
}

bool WindowHooksInstalled()
{
    return Filter() && !Filter()->Procs.empty();
}

bool ApplicationActive()
{
    return QApplication::activeWindow() != nullptr;
}

namespace {

struct TMessageHooks {
    std::map<int, TMessageHookProc> Procs;
    int NextKey = 1;
};

TMessageHooks& MessageHooks()
{
    static TMessageHooks hooks;
    return hooks;
}

} // namespace

int AddMessageHook(TMessageHookProc proc)
{
    // Numbered apart from the window hooks: both counts start at 1, so a key fits only its own
    // remove function.
    const int key = MessageHooks().NextKey++;
    MessageHooks().Procs.emplace(key, std::move(proc));
    return key;
}

void RemoveMessageHook(int key)
{
    MessageHooks().Procs.erase(key);
}

void CallMessageHooks(TMsg& msg)
{
    // A hook may remove itself or another while it runs.
    std::vector<int> keys;
    for (const auto& [key, proc] : MessageHooks().Procs)
        keys.push_back(key);
    for (int key : keys)
        if (auto it = MessageHooks().Procs.find(key); it != MessageHooks().Procs.end()) {
            const TMessageHookProc proc = it->second;
            // Hooks share one message, so each sees the changes of those before it.
            proc(msg);
        }
}
