/*
 * Keeps a cache of theme handles, one slot per kind, in a single TManager object reached through
 * Manager(). AcquireThemeHandle fills a slot on demand and reuses it until it is released or the
 * theme changes. On a theme or system colour message the receiver window empties the slots, reads
 * the active state again and only then calls the registered notificators, so their handlers
 * already see the new state. StartThemeManager needs the library bindings loaded beforehand, and
 * EndThemeManager has to run while they still are, because closing a handle goes through them.
 */
#include "lookandfeel/qeThemeManager.h"

#include "lookandfeel/qaMessageWindows.h"

#include "platform/ui/WidgetBridge.h"

#include <array>

namespace {

struct TqeThemeData {
    TqeThemeHandle Handle = 0;
    QString ClassList;
};

class TqeThemeChangedEventReceiver : public TqaMessageWindow {
protected:
    void WndProc(TMessage& message) override;
};

struct TManager {
    std::array<TqeThemeData, 25> Themes;
    bool VisualStylesActive = false;
    std::unique_ptr<TqeThemeChangedEventReceiver> Receiver;
    // Null until StartThemeManager has run with the library loaded. The pointers are not owned;
    // each notificator removes itself in its destructor.
    std::unique_ptr<std::vector<TqeThemeChangedNotificator*>> Listeners;
};

TManager& Manager()
{
    static TManager manager;
    return manager;
}

void NotifyListeners()
{
    auto& listeners = Manager().Listeners;
    if (!listeners)
        return;
    const size_t count = listeners->size();
    // A handler may create or destroy notificators, which would invalidate iterators, hence the
    // index and the second bound. If the round starts with 2 entries, a third added by a handler
    // is not called in it.
    for (size_t i = 0; i < count && i < listeners->size(); ++i)
        (*listeners)[i]->FireThemeChanged();
}

void TqeThemeChangedEventReceiver::WndProc(TMessage& message)
{
    if (message.Msg != WM_THEMECHANGED && message.Msg != WM_SYSCOLORCHANGE_MESSAGE) {
        TqaMessageWindow::WndProc(message);
        return;
    }
    TWidgetBridge::Guarded([&] {
        ReleaseAllThemeHandles();
        DefWindowProc(message);
        Manager().VisualStylesActive = IsThemeActive();
        NotifyListeners();
    });
    message.Result = 0;
}

} // namespace

QString ThemedObjectClassName(TqeThemedObjectType kind)
{
    static const char* const names[] = {"Button",  "Clock",     "ComboBox",   "Edit",       "ExplorerBar",
                                        "Header",  "ListBox",   "ListView",   "Menu",       "Page",
                                        "Progress", "Rebar",    "ScrollBar",  "Spin",       "StartPanel",
                                        "Status",  "Tab",       "TaskBand",   "TaskBar",    "ToolBar",
                                        "ToolTip", "TrackBar",  "TrayNotify", "TreeView",   "Window"};
    // The ordinal is the index, so the names must keep the enum's order: totEdit has ordinal 3 and
    // gives "Edit".
    return QString::fromLatin1(names[kind]);
}

bool VisualStylesEnabled(const TqeThemedObjectTypes& kinds)
{
    if (!Manager().VisualStylesActive || !IsUxThemeLoaded())
        return false;
    // AcquireThemeHandle calls back with the empty default set, for which this loop opens nothing,
    // so the recursion ends there. Handles opened before a failing kind stay cached.
    for (int kind = 0; kind < 25; ++kind)
        if (kinds.Contains(TqeThemedObjectType(kind)) && AcquireThemeHandle(TqeThemedObjectType(kind)) == 0)
            return false;
    return true;
}

TqeThemeHandle AcquireThemeHandle(TqeThemedObjectType kind, const QString* classList)
{
    if (!VisualStylesEnabled())
        return 0;
    TqeThemeData& data = Manager().Themes[kind];
    if (data.Handle != 0) {
        if (!classList || classList->toUpper() == data.ClassList.toUpper())
            return data.Handle;
        ReleaseThemeHandle(kind);
    }
    // The caller's list wins, then the one left in the slot by ReleaseAllThemeHandles, then the
    // default name.
    const QString list = classList ? *classList : !data.ClassList.isEmpty() ? data.ClassList : ThemedObjectClassName(kind);
    data.Handle = OpenThemeData(0, list);
    // A failed open forgets the list, so the next call without one tries the default name.
    data.ClassList = data.Handle ? list : QString();
    return data.Handle;
}

int32_t ReleaseThemeHandle(TqeThemedObjectType kind)
{
    if (!VisualStylesEnabled())
        return 1;
    TqeThemeData& data = Manager().Themes[kind];
    if (data.Handle == 0)
        return 0;
    const int32_t result = CloseThemeData(data.Handle);
    // Drops the class list as well, unlike ReleaseAllThemeHandles.
    data = TqeThemeData{};
    return result;
}

void ReleaseAllThemeHandles()
{
    // The class lists stay: a kind opened with its own list reopens with it.
    for (TqeThemeData& data : Manager().Themes)
        if (data.Handle != 0) {
            CloseThemeData(data.Handle);
            data.Handle = 0;
        }
}

VELMIRA_CLASS_INFO(TqeThemeChangedNotificator, table) {}

TqeThemeChangedNotificator::TqeThemeChangedNotificator()
{
    if (IsUxThemeLoaded() && Manager().Listeners)
        Manager().Listeners->push_back(this);
}

TqeThemeChangedNotificator::~TqeThemeChangedNotificator()
{
    if (Manager().Listeners)
        std::erase(*Manager().Listeners, this);
}

void TqeThemeChangedNotificator::FireThemeChanged()
{
    if (OnThemeChanged)
        OnThemeChanged();
}

void StartThemeManager()
{
    TManager& manager = Manager();
    if (!IsUxThemeLoaded())
        return;
    manager.VisualStylesActive = IsThemeActive();
    manager.Receiver = std::make_unique<TqeThemeChangedEventReceiver>();
    manager.Listeners = std::make_unique<std::vector<TqeThemeChangedNotificator*>>();
}

void EndThemeManager()
{
    TManager& manager = Manager();
    if (IsUxThemeLoaded()) {
        // The receiver goes first, so no theme message can reach the manager while the rest is
        // taken down.
        manager.Receiver.reset();
        manager.VisualStylesActive = false;
        ReleaseAllThemeHandles();
        manager.Listeners.reset();
    }
    manager = TManager{};
}

TMessageWindowHandle ThemeChangeReceiverHandle()
{
    return Manager().Receiver ? Manager().Receiver->GetHandle() : 0;
}

int32_t ThemeChangedListenerCount()
{
    return Manager().Listeners ? static_cast<int32_t>(Manager().Listeners->size()) : 0;
}
