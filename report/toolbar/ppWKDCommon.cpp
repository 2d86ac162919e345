#include "report/toolbar/ppWKDCommon.h"

#include "platform/graphics/Canvas.h"
#include "platform/ui/Forms.h"
#include "platform/ui/MessageHooks.h"

#include <array>
#include <cstdlib>

namespace {

struct THookSubscriber {
    TppWKHookProc Proc = nullptr;
    int RefCount = 0;
    TppWKHookEvents Events;
};

struct THookState {
    std::vector<THookSubscriber> Subscribers;
    std::array<int, ppWKHookKindCount> UseCount{};
    std::array<bool, ppWKHookKindCount> Installed{};
    // The platform's window hook behind the window-procedure kind; 0: none.
    int WindowHookKey = 0;
};

THookState& Hooks()
{
    static THookState state;
    return state;
}

void WindowHookProc(TWinControl* window, uint32_t msg, uintptr_t wParam)
{
    if (msg == WM_ACTIVATEAPP)
        CallHookSubscribers(hkeActivateApp, window, wParam, 0);
    else if (msg == WM_WINDOWPOSCHANGED)
        CallHookSubscribers(hkeWindowPosChanged, window, wParam, 0);
}

// Window changes and activation reach the subscribers through the
// platform's window hook, present while the kind is installed.
void SyncWindowHook(THookState& state)
{
    if (state.Installed[0] && state.WindowHookKey == 0) {
        state.WindowHookKey = AddWindowHook(WindowHookProc);
    } else if (!state.Installed[0] && state.WindowHookKey != 0) {
        RemoveWindowHook(state.WindowHookKey);
        state.WindowHookKey = 0;
    }
}

int HookKindOf(TppWKHookEvent event)
{
    switch (event) {
    case hkeActivateApp:
    case hkeWindowPosChanged:
        return 0;
    case hkeCBTActivate:
        return 1;
    case hkeGetMessage:
        return 2;
    }
    return 0;
}

// The kinds a set of events needs, each once.
std::array<bool, ppWKHookKindCount> KindsOf(const TppWKHookEvents& events)
{
    std::array<bool, ppWKHookKindCount> kinds{};
    for (auto event : {hkeActivateApp, hkeWindowPosChanged, hkeCBTActivate, hkeGetMessage})
        if (events.Contains(event))
            kinds[static_cast<size_t>(HookKindOf(event))] = true;
    return kinds;
}

bool IsDoubleByteLead(QChar c)
{
    return c.isHighSurrogate();
}

} // namespace

void SubscribeHooks(TppWKHookProc proc, const TppWKHookEvents& events, bool designTime)
{
    auto& state = Hooks();
    auto it = std::find_if(state.Subscribers.begin(), state.Subscribers.end(),
                           [&](const THookSubscriber& s) { return s.Proc == proc; });
    if (it != state.Subscribers.end())
        ++it->RefCount;
    else
        state.Subscribers.push_back({proc, 1, events});
    if (designTime)
        return;
    const auto kinds = KindsOf(events);
    for (size_t k = 0; k < kinds.size(); ++k)
        if (kinds[k]) {
            ++state.UseCount[k];
            state.Installed[k] = true;
        }
    SyncWindowHook(state);
}

void UnsubscribeHooks(TppWKHookProc proc)
{
    auto& state = Hooks();
    auto it = std::find_if(state.Subscribers.begin(), state.Subscribers.end(),
                           [&](const THookSubscriber& s) { return s.Proc == proc; });
    if (it == state.Subscribers.end())
        return;
    const auto kinds = KindsOf(it->Events);
    if (--it->RefCount == 0)
        state.Subscribers.erase(it);
    for (size_t k = 0; k < kinds.size(); ++k)
        if (kinds[k] && state.UseCount[k] > 0 && --state.UseCount[k] == 0)
            state.Installed[k] = false;
    SyncWindowHook(state);
}

int HookUseCount(int kind)
{
    return kind >= 0 && kind < ppWKHookKindCount ? Hooks().UseCount[static_cast<size_t>(kind)] : 0;
}

bool HookInstalled(int kind)
{
    return kind >= 0 && kind < ppWKHookKindCount && Hooks().Installed[static_cast<size_t>(kind)];
}

void CallHookSubscribers(TppWKHookEvent code, TWinControl* wnd, uintptr_t wParam, intptr_t lParam)
{
    auto& state = Hooks();
    if (!state.Installed[static_cast<size_t>(HookKindOf(code))])
        return;
    // A subscriber may leave while being called: walk a copy, and skip the
    // ones that are gone by the time their turn comes.
    const auto subscribers = state.Subscribers;
    for (const auto& s : subscribers) {
        if (!s.Events.Contains(code))
            continue;
        const bool stillThere = std::any_of(state.Subscribers.begin(), state.Subscribers.end(),
                                            [&](const THookSubscriber& x) { return x.Proc == s.Proc; });
        if (!stillThere)
            continue;
        try {
            s.Proc(code, wnd, wParam, lParam);
        } catch (...) {
        }
    }
}

void RemoveAllHooks()
{
    const int windowHook = Hooks().WindowHookKey;
    Hooks() = THookState{};
    if (windowHook != 0)
        RemoveWindowHook(windowHook);
}

int32_t DivRoundAway(int32_t a, int32_t b)
{
    const int32_t q = a / b;
    if (a % b == 0)
        return q;
    return (a < 0) != (b < 0) ? q - 1 : q + 1;
}

QString ppWKDCommon::StripAccelerators(const QString& s)
{
    QString result;
    result.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (IsDoubleByteLead(c) && i + 1 < s.size()) {
            result += c;
            result += s[++i];
            continue;
        }
        if (c == u'&') {
            if (i + 1 < s.size() && s[i + 1] == u'&') {
                result += c;
                ++i;
            }
            continue;
        }
        result += c;
    }
    return result;
}

QString DoubleAmpersands(const QString& s)
{
    QString result = s;
    return result.replace(QStringLiteral("&"), QStringLiteral("&&"));
}

QString TrimHintPunctuation(const QString& s)
{
    if (s.isEmpty() || s.back().isLowSurrogate())
        return s;
    if (s.endsWith(u':'))
        return s.left(s.size() - 1);
    if (s.size() > 3 && s.endsWith(QStringLiteral("...")))
        return s.left(s.size() - 3);
    return s;
}

QChar AcceleratorOf(const QString& s)
{
    QChar result;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != u'&')
            continue;
        if (i + 1 >= s.size())
            break;
        if (s[i + 1] == u'&') {
            ++i;
            continue;
        }
        result = s[i + 1];
    }
    return result;
}

TppWKSystemSettings& ppWKSystemSettings()
{
    static TppWKSystemSettings settings;
    return settings;
}

int32_t MenuShowDelay()
{
    return std::max(0, ppWKSystemSettings().MenuShowDelay);
}

bool FlatMenusOn()
{
    return ppWKSystemSettings().FlatMenus;
}

bool KeyboardCuesAlwaysShown()
{
    return ppWKSystemSettings().KeyboardCuesAlwaysShown;
}

bool SoundEventEnabled(const QString& /*name*/)
{
    return false;
}

TRect PrimaryMonitorRect(bool workArea)
{
    return workArea ? Screen()->GetWorkAreaRect() : Screen()->GetDesktopRect();
}

bool MultipleMonitors()
{
    return false;
}

TRect MonitorRectOfRect(const TRect& /*r*/, bool workArea)
{
    return PrimaryMonitorRect(workArea);
}

TRect MonitorRectOfPoint(const TPoint& /*p*/, bool workArea)
{
    return PrimaryMonitorRect(workArea);
}

void FillHalftone(TCanvas& canvas, const TRect& r, TColor even, TColor odd)
{
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        for (int32_t x = r.Left; x < r.Right; ++x)
            canvas.SetPixel(x, y, ((x + y) & 1) ? odd : even);
}
