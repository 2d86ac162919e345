#include "lookandfeel/qaClasses.h"

#include "lookandfeel/qaMessageWindows.h"
#include "lookandfeel/qaGeometry.h"

#include <algorithm>

// ------------------------------------------------------------ TqaComponent

VELMIRA_CLASS_INFO(TqaComponent, table)
{
    table.Property("FakeComponentLink1", &TqaComponent::FFakeComponentLink1, &TqaComponent::FFakeComponentLink1);
    table.Property("FakeComponentLink2", &TqaComponent::FFakeComponentLink2, &TqaComponent::FFakeComponentLink2);
    table.Property("FakeComponentLink3", &TqaComponent::FFakeComponentLink3, &TqaComponent::FFakeComponentLink3);
}

TqaComponent::TqaComponent(TComponent* owner) : TComponent(owner) {}

TqaComponent::~TqaComponent()
{
    // A component on the stack skips BeforeDestruction.
    Destroying();
    ClearObjectLinks(this);
}

void TqaComponent::BeforeDestruction()
{
    TComponent::BeforeDestruction();
    if (!IsDestroying())
        Destroying();
}

void TqaComponent::Loaded()
{
    TComponent::Loaded();
    if (!IsDesigning() || IsDestroying() || !GetOwner())
        return;
    std::vector<TComponent*> links;
    GetFakeComponentLinks(links);
    const auto at = [&](size_t i) { return i < links.size() ? links[i] : nullptr; };
    FFakeComponentLink1 = at(0);
    FFakeComponentLink2 = at(1);
    FFakeComponentLink3 = at(2);
}

void TqaComponent::GetFakeComponentLinks(std::vector<TComponent*>&) {}

// ------------------------------------------------------------ timers

namespace {

bool Finalized = false;

// The one window all timers tick on, and the identifiers of the running
// timers: a WM_TIMER whose timer was freed after it was posted finds its
// identifier gone.
class TqaTimerWindow : public TqaMessageWindow {
protected:
    void WndProc(TMessage& message) override;
};

struct TTimerState {
    std::unique_ptr<TqaTimerWindow> Window;
    std::vector<uintptr_t> ActiveIDs;
};

TTimerState& Timers()
{
    static TTimerState state;
    return state;
}

TqaTimerWindow* TimerWindow()
{
    if (!Timers().Window && !Finalized)
        Timers().Window = std::make_unique<TqaTimerWindow>();
    return Timers().Window.get();
}

void TqaTimerWindow::WndProc(TMessage& message)
{
    if (message.Msg != WM_TIMER) {
        TqaMessageWindow::WndProc(message);
        return;
    }
    const auto& ids = Timers().ActiveIDs;
    if (std::find(ids.begin(), ids.end(), message.WParam) != ids.end())
        reinterpret_cast<TqaTimer*>(message.WParam)->TimerProc();
}

} // namespace

TMessageWindowHandle qaTimerWindowHandle()
{
    TqaTimerWindow* window = TimerWindow();
    return window ? window->GetHandle() : 0;
}

VELMIRA_CLASS_INFO(TqaTimer, table)
{
    table.Property("Enabled", &TqaTimer::GetEnabled, &TqaTimer::SetEnabled).Default(true);
    table.Property("Interval", &TqaTimer::GetInterval, &TqaTimer::SetInterval).Default(uint32_t(1000));
    table.Property("OnTimer", &TqaTimer::GetOnTimer, &TqaTimer::SetOnTimer);
}

TqaTimer::TqaTimer(TComponent* owner) : TComponent(owner), FEventID(reinterpret_cast<uintptr_t>(this)) {}

TqaTimer::~TqaTimer()
{
    StopTimer();
}

void TqaTimer::SetEnabled(bool value)
{
    if (value == FEnabled)
        return;
    FEnabled = value;
    Restart();
}

void TqaTimer::SetInterval(uint32_t value)
{
    if (value == 0 || value == FInterval)
        return;
    FInterval = value;
    Restart();
}

void TqaTimer::SetOnTimer(TNotifyEvent value)
{
    FOnTimer = std::move(value);
    Restart();
}

void TqaTimer::Restart()
{
    StopTimer();
    StartTimer();
}

void TqaTimer::StartTimer()
{
    if (!FEnabled || FTimerOn || !FOnTimer)
        return;
    const TMessageWindowHandle window = qaTimerWindowHandle();
    if (!window || !SetTimer(window, FEventID, FInterval))
        return;
    FTimerOn = true;
    Timers().ActiveIDs.push_back(FEventID);
}

void TqaTimer::StopTimer()
{
    if (!FTimerOn)
        return;
    KillTimer(qaTimerWindowHandle(), FEventID);
    FTimerOn = false;
    std::erase(Timers().ActiveIDs, FEventID);
}

void TqaTimer::TimerProc()
{
    FireNotifyEvent(FOnTimer, this);
}

std::unique_ptr<TqaTimer> CreateTimer(uint32_t interval, bool enabled, TNotifyEvent onTimer)
{
    auto timer = std::make_unique<TqaTimer>(nullptr);
    timer->SetEnabled(enabled);
    timer->SetInterval(interval);
    timer->SetOnTimer(std::move(onTimer));
    return timer;
}

void FinalizeClasses()
{
    Finalized = true;
    Timers().ActiveIDs.clear();
    Timers().Window.reset();
}

// ------------------------------------------------------------ TqaObjectList

int32_t TqaObjectList::Add(TObject* object)
{
    FItems.push_back(object);
    return GetCount() - 1;
}

TObject* TqaObjectList::GetItem(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        throw EListError(QStringLiteral("TqaObjectList: índice %1 fora da lista").arg(index));
    return FItems[size_t(index)];
}

void TqaObjectList::Clear()
{
    if (FOwnObjects)
        for (TObject* item : FItems)
            delete item;
    FItems.clear();
}

void TqaObjectList::FreeAndDelete(int32_t index)
{
    delete GetItem(index);
    FItems.erase(FItems.begin() + index);
}

int32_t TqaObjectList::FreeAndRemove(TObject* object)
{
    const auto found = std::find(FItems.begin(), FItems.end(), object);
    if (found == FItems.end())
        return -1;
    const auto index = static_cast<int32_t>(found - FItems.begin());
    FreeAndDelete(index);
    return index;
}

// ------------------------------------------------------------ object links

namespace {

struct TLinkController {
    std::vector<TqaObjectLink*> Links;
};

std::unique_ptr<TLinkController>& Controller()
{
    static std::unique_ptr<TLinkController> controller;
    return controller;
}

int32_t LiveLinks = 0;

} // namespace

TqaObjectLink* AddObjectLink(TObject* object)
{
    if (!object)
        return nullptr;
    ++LiveLinks;
    if (!Controller())
        Controller() = std::make_unique<TLinkController>();
    auto* link = new TqaObjectLink{object};
    Controller()->Links.push_back(link);
    return link;
}

void RemoveObjectLink(TqaObjectLink* link)
{
    if (!link)
        return;
    // A cleared link has already left the list.
    if (link->Ref && Controller())
        std::erase(Controller()->Links, link);
    delete link;
    if (--LiveLinks == 0)
        Controller().reset();
}

void ClearObjectLinks(TObject* object)
{
    if (!Controller())
        return;
    auto& links = Controller()->Links;
    for (size_t i = links.size(); i-- > 0;)
        if (links[i]->Ref == object) {
            links[i]->Ref = nullptr;
            links.erase(links.begin() + ptrdiff_t(i));
        }
}

int32_t qaObjectLinkCount()
{
    return LiveLinks;
}

// ------------------------------------------------------------ routines

TSize Size(int32_t width, int32_t height)
{
    return {width, height};
}

int32_t RangeMiddle(int32_t bound1, int32_t bound2)
{
    return FloorHalf(int64_t(bound1) + bound2);
}

int32_t Sign(double value)
{
    return value >= 0 ? 1 : -1;
}

void CallNotify(const TNotifyEvent& event, TObject* sender)
{
    FireNotifyEvent(event, sender);
}
