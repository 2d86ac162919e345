#pragma once
// Small foundations of the look-and-feel controls and painters: the base of
// the library's components, a timer that needs no window of its own, a list
// that may own its items, and object links, which tell code whether an
// object was freed while a call it made was running.

#include "lookandfeel/qeCore.h"

#include "platform/core/Classes.h"
#include "platform/graphics/Region.h"
#include "platform/ui/MessageWindows.h"

#include <cstdint>
#include <vector>

class TqaComponent : public TComponent {
    VELMIRA_CLASS(TqaComponent, TComponent)

public:
    explicit TqaComponent(TComponent* owner);
    ~TqaComponent() override;

    bool IsDesigning() const { return GetComponentState().Contains(csDesigning); }
    bool IsDestroying() const { return GetComponentState().Contains(csDestroying); }
    void Loaded() override;
    // Marks the component destroying before any destructor runs, so the
    // descendants' destructors see IsDestroying too.
    void BeforeDestruction() override;

    // Three references the designer records, so the form stream keeps the
    // components GetFakeComponentLinks names.
    TComponent* FFakeComponentLink1 = nullptr;
    TComponent* FFakeComponentLink2 = nullptr;
    TComponent* FFakeComponentLink3 = nullptr;

protected:
    virtual void GetFakeComponentLinks(std::vector<TComponent*>& list);
};

class TqaTimer : public TComponent {
    VELMIRA_CLASS(TqaTimer, TComponent)

public:
    explicit TqaTimer(TComponent* owner);
    ~TqaTimer() override;

    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool value);
    uint32_t GetInterval() const { return FInterval; }
    // 0 is ignored.
    void SetInterval(uint32_t value);
    const TNotifyEvent& GetOnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent value);
    bool TimerOn() const { return FTimerOn; }
    uintptr_t EventID() const { return FEventID; }

    // Fires OnTimer.
    virtual void TimerProc();

private:
    void StartTimer();
    void StopTimer();
    void Restart();

    bool FEnabled = true;
    uint32_t FInterval = 1000;
    TNotifyEvent FOnTimer;
    uintptr_t FEventID;
    bool FTimerOn = false;
};

// A timer owned by the caller, enabled, interval and handler set in this
// order (it starts at the last step).
std::unique_ptr<TqaTimer> CreateTimer(uint32_t interval, bool enabled, TNotifyEvent onTimer);
// The hidden window every timer's WM_TIMER goes to (0 once the library ended).
TMessageWindowHandle qaTimerWindowHandle();

// A list of objects that frees its items when it owns them.
class TqaObjectList {
public:
    explicit TqaObjectList(bool ownObjects) : FOwnObjects(ownObjects) {}
    ~TqaObjectList() { Clear(); }
    TqaObjectList(const TqaObjectList&) = delete;
    TqaObjectList& operator=(const TqaObjectList&) = delete;

    bool GetOwnObjects() const { return FOwnObjects; }
    void SetOwnObjects(bool value) { FOwnObjects = value; }
    int32_t Add(TObject* object);
    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
    TObject* GetItem(int32_t index) const;
    void Clear();
    void FreeAndDelete(int32_t index);
    // The object's former index, or -1 when it is not in the list.
    int32_t FreeAndRemove(TObject* object);

private:
    bool FOwnObjects;
    std::vector<TObject*> FItems;
};

// A weak reference: Ref becomes null when the object it watches is freed.
class TqaObjectLink {
public:
    TObject* Ref = nullptr;
};

TqaObjectLink* AddObjectLink(TObject* object);
void RemoveObjectLink(TqaObjectLink* link);
// Called by destructors: clears every link to the object.
void ClearObjectLinks(TObject* object);
// The links alive now (for checks).
int32_t qaObjectLinkCount();

TSize Size(int32_t width, int32_t height);
// The middle of two bounds, rounded towards minus infinity.
int32_t RangeMiddle(int32_t bound1, int32_t bound2);
int32_t Sign(double value);
void CallNotify(const TNotifyEvent& event, TObject* sender);

// Ends the unit: the timer window and the identifier list go, and are not
// made again.
void FinalizeClasses();
