/*
 * Links objects in pairs so that each hears when the other goes away, and sends events to those
 * that listen for them. The links are kept in lists that may change, or be freed, while a walk
 * over them is running. On top of this the code keeps user names unique among the components of an
 * owner, passes property changes and design messages to the hub found at the top of the parent
 * chain, and offers UserName to the run-time type information through an adapter.
 */
#include "report/foundation/ppComm.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"
#include "report/foundation/ppDesignEventHub.h"
#include "report/foundation/ppDsIntf.h"
#include "report/foundation/ppUserNameTable.h"
#include "report/foundation/ppUtils.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// TppCommunicatorList

TppCommunicatorList::~TppCommunicatorList()
{
    // A visit may free the list it is walking. Each ForEach still running on the stack learns of
    // it here and then no longer touches the list.
    for (TWalk* walk = FWalks; walk; walk = walk->Outer)
        walk->ListFreed = true;
}

bool TppCommunicatorList::Contains(TppCommunicator* aMember) const
{
    if (Hashed())
        return FHashed.contains(aMember);
    const std::vector<TppCommunicator*>& items = FItems.Items();
    return std::find(items.begin(), items.end(), aMember) != items.end();
}

void TppCommunicatorList::Add(TppCommunicator* aMember)
{
    // Running walks take their copy before the change, so a member added during a walk is not
    // visited by it.
    DetachWalks();
    FItems.Add(aMember);
    if (GetCount() == HashedFrom)
        FHashed.insert(FItems.Items().begin(), FItems.Items().end());
    else if (Hashed())
        FHashed.insert(aMember);
}

bool TppCommunicatorList::Remove(TppCommunicator* aMember)
{
    if (!Contains(aMember))
        return false;
    DetachWalks();
    // The latest members are the likeliest to go first.
    const std::vector<TppCommunicator*>& items = FItems.Items();
    const auto found = std::find(items.rbegin(), items.rend(), aMember);
    FItems.Extract(static_cast<int32_t>(items.rend() - found) - 1);
    // Below the threshold the set must be empty, since Add fills it from the whole list on
    // reaching the threshold again.
    if (!Hashed())
        FHashed.clear();
    else
        FHashed.erase(aMember);
    // After DetachWalks each walk has its own copy. Nulling the entry rather than erasing it keeps
    // Next at the right place, and the walk cannot reach a member that may be freed next.
    for (TWalk* walk = FWalks; walk; walk = walk->Outer)
        std::replace(walk->Members.begin(), walk->Members.end(), aMember,
                     static_cast<TppCommunicator*>(nullptr));
    return true;
}

void TppCommunicatorList::SetMembers(const std::vector<TppCommunicator*>& aMembers)
{
    // Walks in progress finish with the old members still ahead of them. aMembers must not be the
    // list's own vector, which is emptied next.
    DetachWalks();
    FItems.Clear();
    FHashed.clear();
    for (TppCommunicator* member : aMembers)
        Add(member);
}

void TppCommunicatorList::DetachWalks()
{
    const std::vector<TppCommunicator*>& items = FItems.Items();
    for (TWalk* walk = FWalks; walk; walk = walk->Outer) {
        if (walk->Copied)
            continue;
        // Copies only what the walk has still to visit. With five members and Next at 2, three are
        // left: backwards these are indexes 2, 1, 0, forwards 2, 3, 4. The copy is already in
        // visiting order, so Next restarts at 0 and Step reads it forwards.
        const auto left = static_cast<std::ptrdiff_t>(items.size() - std::min(walk->Next, items.size()));
        if (walk->Backwards)
            walk->Members.assign(items.rend() - left, items.rend());
        else
            walk->Members.assign(items.end() - left, items.end());
        walk->Next = 0;
        walk->Copied = true;
    }
}

TppCommunicator* TppCommunicatorList::TWalk::Step(const std::vector<TppCommunicator*>& aItems)
{
    if (!Copied) {
        if (Next >= aItems.size())
            return nullptr;
        const std::size_t at = Next++;
        return aItems[Backwards ? aItems.size() - 1 - at : at];
    }
    // A member removed from the copy is null: the walk goes on past it.
    while (Next < Members.size())
        if (TppCommunicator* member = Members[Next++])
            return member;
    return nullptr;
}

void TppCommunicatorList::ForEach(bool aBackwards, const std::function<void(TppCommunicator*)>& aVisit)
{
    // The walk lives on this stack frame and heads the chain of running walks, so a nested ForEach
    // on the same list ends before its outer one.
    TWalk walk;
    walk.Backwards = aBackwards;
    walk.Outer = FWalks;
    FWalks = &walk;
    // Ends the walk on every way out; a freed list has nothing left to unhook.
    struct TWalkEnd {
        TppCommunicatorList* List;
        TWalk& Walk;
        ~TWalkEnd()
        {
            if (!Walk.ListFreed)
                List->FWalks = Walk.Outer;
        }
    } end{this, walk};
    // ListFreed is tested before FItems is read, because the last visit may have destroyed this
    // list.
    while (!walk.ListFreed)
        if (TppCommunicator* member = walk.Step(FItems.Items()))
            aVisit(member);
        else
            break;
}

// ---------------------------------------------------------------------------
// TppCommunicator

bool ppIsValidIdentifier(const QString& aText)
{
    if (aText.isEmpty() || aText[0].isDigit())
        return false;
    return std::all_of(aText.begin(), aText.end(), [](QChar c) {
        return c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    });
}

// Keyed by the class the object has at the time of asking (during its
// construction or destruction, the class being built or torn down), as
// dynamic_cast sees it. A component holds one TComponent, so a communicator is
// reached from it by a static cast.
const TppCommunicator* ppCommunicatorOf(const TComponent* aComponent)
{
    // A class without a class table of its own reports its nearest
    // ancestor's, which is a communicator exactly when the class is one.
    return aComponent && aComponent->InheritsFrom(TppCommunicator::ClassInfo())
               ? static_cast<const TppCommunicator*>(aComponent)
               : nullptr;
}

TppCommunicator* ppCommunicatorOf(TComponent* aComponent)
{
    return const_cast<TppCommunicator*>(ppCommunicatorOf(static_cast<const TComponent*>(aComponent)));
}

namespace {

void CheckComponent(const TComponent* aComponent, const char* aMethod)
{
    if (!aComponent)
        throw EArgumentException(
            QStringLiteral("TppCommunicator.%1: a component is required").arg(QLatin1String(aMethod)));
}

} // namespace

VELMIRA_CLASS_INFO(TppCommunicator, table) {}

// A new object may stand where a freed component stood.
TppCommunicator::TppCommunicator(TComponent* aOwner) : TComponent(aOwner)
{
    TppUserNameTable::Forget(this);
}

TppCommunicator::~TppCommunicator()
{
    NotifyRemoval();
    TppUserNameTable::Forget(this);
}

void TppCommunicator::BeforeDestruction()
{
    inherited::BeforeDestruction();
    // Sent this early so that receivers still meet the complete object; inside the destructor of
    // this class the derived parts are already gone.
    NotifyRemoval();
}

void TppCommunicator::NotifyRemoval()
{
    // Each linked object takes this one out of its own lists in Notify, which does not itself call
    // back to unlink, so this list stays whole during the walk.
    SendNotify(this, ppopRemove);
    // Every linked object has forgotten this one; it forgets them too, so
    // that nothing it does while being destroyed reaches one of them that
    // has gone meanwhile.
    FNotifyList.reset();
    FEventNotifyList.reset();
    FDesignEventHub = nullptr;
}

std::shared_ptr<IppComponentDesigner> TppCommunicator::GetComponentDesigner() const
{
    return FComponentDesigner;
}

void TppCommunicator::SetComponentDesigner(std::shared_ptr<IppComponentDesigner> aValue)
{
    FComponentDesigner = std::move(aValue);
}

void TppCommunicator::DesignStateChange(const TppDesignStates&) {}

TppDesignStates TppCommunicator::GetDesignState() const
{
    return FDesignState;
}

void TppCommunicator::DSInclude(const TppDesignStates& aStates)
{
    const TppDesignStates before = FDesignState;
    FDesignState += aStates;
    if (FDesignState != before)
        DesignStateChange(aStates);
}

void TppCommunicator::DSExclude(const TppDesignStates& aStates)
{
    const TppDesignStates before = FDesignState;
    FDesignState -= aStates;
    if (FDesignState != before)
        DesignStateChange(aStates);
}

// ---- Notify links

void TppCommunicator::AddNotify(TppCommunicator* aCommunicator)
{
    if (!aCommunicator)
        return;
    if (!FNotifyList)
        FNotifyList = std::make_unique<TppCommunicatorList>();
    // Ends the mutual call: A adds B and calls B, B adds A and calls A, and A finds B already
    // listed. The member must therefore be added before the other side is called.
    if (FNotifyList->Contains(aCommunicator))
        return;
    FNotifyList->Add(aCommunicator);
    aCommunicator->AddNotify(this);
}

void TppCommunicator::RemoveNotify(TppCommunicator* aCommunicator)
{
    if (!FNotifyList)
        return;
    if (FNotifyList->Remove(aCommunicator))
        aCommunicator->RemoveNotify(this);
    // The other side unlinks too and its call comes back into this method, which may already have
    // freed the empty list; hence the second test of the pointer.
    if (FNotifyList && FNotifyList->GetCount() == 0)
        FNotifyList.reset();
}

void TppCommunicator::SendNotify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    // Goes backwards, so the latest link hears first. A receiver may unlink itself or others, or
    // cause this list to be freed, while the walk runs.
    if (FNotifyList)
        FNotifyList->ForEach(true, [&](TppCommunicator* link) { link->Notify(aCommunicator, aOperation); });
}

void TppCommunicator::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    if (aOperation == ppopRemove) {
        // The sender is going away, so the pointers to it must go. The lists are edited directly:
        // RemoveNotify would call back into the object being destroyed.
        if (FDesignEventHub == aCommunicator)
            FDesignEventHub = nullptr;
        if (FNotifyList)
            FNotifyList->Remove(aCommunicator);
        if (FEventNotifyList)
            FEventNotifyList->Remove(aCommunicator);
    }
    if (OnNotify)
        OnNotify(this, aCommunicator, aOperation);
}

TppCommunicator* TppCommunicator::GetNotifyCommunicator(int32_t aIndex) const
{
    return FNotifyList ? FNotifyList->GetItem(aIndex) : nullptr;
}

int32_t TppCommunicator::GetNotifyCommunicatorCount() const
{
    return FNotifyList ? FNotifyList->GetCount() : 0;
}

// ---- Events

void TppCommunicator::AddEventNotify(TppCommunicator* aCommunicator)
{
    if (!aCommunicator)
        return;
    if (!FEventNotifyList)
        FEventNotifyList = std::make_unique<TppCommunicatorList>();
    if (FEventNotifyList->Contains(aCommunicator))
        return;
    const QString order = aCommunicator->EventOrder();
    // A listener without an order is appended. One with an order has the whole list sorted by
    // EventOrder: between "10" and "30", "20" lands in the middle. The keys compare as text, so
    // "10" comes before "9".
    if (order.isEmpty()) {
        FEventNotifyList->Add(aCommunicator);
    } else {
        TStringList sorted;
        for (int32_t i = 0; i < FEventNotifyList->GetCount(); ++i) {
            TppCommunicator* listener = FEventNotifyList->GetItem(i);
            sorted.AddObject(listener->EventOrder(), listener);
        }
        sorted.AddObject(order, aCommunicator);
        sorted.Sort();
        std::vector<TppCommunicator*> members;
        for (int i = 0; i < sorted.GetCount(); ++i)
            members.push_back(static_cast<TppCommunicator*>(sorted.GetObjects(i)));
        FEventNotifyList->SetMembers(members);
    }
    // The notify link is what tells the sender that a listener is being freed; without it the
    // event list would keep a dangling pointer.
    AddNotify(aCommunicator);
}

void TppCommunicator::RemoveEventNotify(TppCommunicator* aCommunicator)
{
    if (!FEventNotifyList || !FEventNotifyList->Remove(aCommunicator))
        return;
    RemoveNotify(aCommunicator);
    if (FEventNotifyList && FEventNotifyList->GetCount() == 0)
        FEventNotifyList.reset();
}

void TppCommunicator::SendEventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    // FEvents is asked with a byte, so larger numbers are refused before the cast: 256 would
    // otherwise wrap to 0 and reach the listeners of event 0.
    if (!FEventNotifyList || aEventID < 0 || aEventID > 255)
        return;
    const auto id = static_cast<uint8_t>(aEventID);
    // Most events reach nobody: a look over the listeners costs far less
    // than a walk, which keeps its own copy of them.
    const std::vector<TppCommunicator*>& listeners = FEventNotifyList->Members();
    if (std::none_of(listeners.begin(), listeners.end(),
                     [id](const TppCommunicator* listener) { return listener->FEvents.Contains(id); }))
        return;
    // The visit reaches the event through one reference, small enough for
    // the function wrapper to hold in place: sending allocates nothing.
    struct TDelivery {
        TppCommunicator* Sender;
        int32_t EventID;
        uint8_t Id;
        TraParamList* Params;
    };
    // Stays on this stack frame, so it outlives the walk even if a listener frees this object.
    const TDelivery delivery{aCommunicator, aEventID, id, aParams};
    FEventNotifyList->ForEach(false, [&delivery](TppCommunicator* listener) {
        // Asked again at delivery, because an earlier listener may have changed what this one
        // listens to.
        if (listener->FEvents.Contains(delivery.Id))
            listener->EventNotify(delivery.Sender, delivery.EventID, delivery.Params);
    });
}

void TppCommunicator::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    if (OnEventNotify)
        OnEventNotify(this, aCommunicator, aEventID, aParams);
}

bool TppCommunicator::IsActiveNotify(int32_t aEventID) const
{
    if (!FNotifyList || aEventID < 0 || aEventID > 255)
        return false;
    const auto id = static_cast<uint8_t>(aEventID);
    for (int32_t i = 0; i < FNotifyList->GetCount(); ++i)
        if (FNotifyList->GetItem(i)->FEvents.Contains(id))
            return true;
    return false;
}

QString TppCommunicator::EventOrder() const
{
    return {};
}

// ---- User names

TppCommunicator* TppCommunicator::GetParentCommunicator() const
{
    return HasParent() ? ppCommunicatorOf(GetParentComponent()) : nullptr;
}

TppCommunicator* TppCommunicator::FindUserObjectInComponent(const QString& aUserName,
                                                            const TComponent* aComponent)
{
    if (!aComponent)
        return nullptr;
    // A table, where the component has one, answers alone, also when it finds nothing. Otherwise
    // the first owned communicator whose name matches, ignoring case, is taken.
    if (TppUserNameTable* table = TppUserNameTable::For(aComponent))
        return table->Find(aUserName);
    for (int32_t i = 0; i < aComponent->GetComponentCount(); ++i) {
        TppCommunicator* communicator = ppCommunicatorOf(aComponent->GetComponent(i));
        if (communicator && ppSameText(communicator->GetUserName(), aUserName))
            return communicator;
    }
    return nullptr;
}

TppCommunicator* TppCommunicator::FindUserObject(const QString& aUserName)
{
    // The question climbs to the topmost communicator, so the objects nested under it share the
    // names among the components of its owner. Without an owner there nothing is found, and a name
    // counts as free.
    if (TppCommunicator* parent = GetParentCommunicator())
        return parent->FindUserObject(aUserName);
    return GetOwner() ? FindUserObjectInComponent(aUserName, GetOwner()) : nullptr;
}

bool TppCommunicator::IsValidUserName(const QString& aUserName)
{
    if (!ppIsValidIdentifier(aUserName))
        return false;
    const TppCommunicator* found = FindUserObject(aUserName);
    return !found || found == this;
}

QString TppCommunicator::GetUserName() const
{
    return FUserName;
}

void TppCommunicator::SetUserName(const QString& aValue)
{
    if (!ppIsValidIdentifier(aValue))
        return;
    BeforePropertyChange(QStringLiteral("UserName"));
    // A taken name is numbered, Label becoming Label1, unless it already ends in 1 to 9: then the
    // call returns and the old name stays.
    if (IsValidUserName(aValue)) {
        FUserName = aValue;
    } else {
        const QChar last = aValue.back();
        if (last >= u'1' && last <= u'9')
            return;
        FUserName = FreeUserName(aValue);
    }
    // Done after the new name is set and before anyone is told, because receivers may look names
    // up.
    TppUserNameTable::Forget(this);
    SendNotify(this, ppopUserNameChange);
    PropertyChange();
}

QString TppCommunicator::FreeUserName(const QString& aBase)
{
    // Counts up from 1: with Label1 and Label2 taken, Label gives Label3. A candidate this object
    // already bears counts as free.
    for (int32_t number = 1;; ++number) {
        const QString candidate = aBase + QString::number(number);
        const TppCommunicator* found = FindUserObject(candidate);
        if (!found || found == this)
            return candidate;
    }
}

QString TppCommunicator::GetDefaultUserName()
{
    const QString& name = GetName();
    // Drops the first two letters when they match the second and third of the class name: for a
    // class name starting with Tpp, ppLabel1 gives Label1, while Title stays whole. An empty,
    // malformed or taken result is replaced by a unique one.
    QString userName = name.left(2) == ClassName().mid(1, 2) ? name.mid(2) : name;
    if (!IsValidUserName(userName))
        userName = GetUniqueUserName(this);
    return userName;
}

QString TppCommunicator::GetUniqueUserName(TComponent* aComponent)
{
    CheckComponent(aComponent, "GetUniqueUserName");
    if (TppCommunicator* parent = GetParentCommunicator())
        return parent->GetUniqueUserName(aComponent);
    return ppGetUniqueName(aComponent->GetOwner(), ppUserNameBase(aComponent), aComponent, true);
}

QString TppCommunicator::GetValidName(TComponent* aComponent)
{
    CheckComponent(aComponent, "GetValidName");
    const TComponent* owner = GetOwner() ? GetOwner() : this;
    return ppGetUniqueName(owner, ppComponentNameBase(aComponent), aComponent, true);
}

void TppCommunicator::Loaded()
{
    inherited::Loaded();
    // A stored name has been set by now, so only a missing one is filled in, and only where the
    // class publishes UserName.
    if (RTTIClass<TraRTTI>()->IsValidPropName(this, QStringLiteral("UserName")) && FUserName.isEmpty())
        SetUserName(GetDefaultUserName());
}

void TppCommunicator::SetName(const QString& aNewName)
{
    const QString& name = GetName();
    // Must be worked out before the name changes. For ppLabel1 the user names ppLabel1 and Label1
    // count as derived and follow the new name; Total differs from both and stays.
    const bool derived = FUserName.isEmpty() || FUserName == name || FUserName == name.mid(2);
    inherited::SetName(aNewName);
    const TComponentState& state = GetComponentState();
    // While a stream is being read the user name comes from it or from Loaded. Pasting is the
    // exception: there the name is settled at once.
    if ((state.Contains(csReading) || state.Contains(csLoading)) && !FDesignState.Contains(pppcPasting))
        return;
    if (derived)
        SetUserName(GetDefaultUserName());
    SendEventNotify(this, ppevNameChange, nullptr);
}

void TppCommunicator::ChangeOwner(TComponent* aNewOwner)
{
    TComponent* oldOwner = GetOwner();
    if (oldOwner == aNewOwner)
        return;
    if (oldOwner)
        oldOwner->RemoveComponent(this);
    if (!aNewOwner)
        return;
    // Looked up before InsertComponent, since afterwards the search could find this object itself
    // and report a clash that is none.
    const bool clash = !FUserName.isEmpty() && FindUserObjectInComponent(FUserName, aNewOwner);
    aNewOwner->InsertComponent(this);
    if (!clash)
        return;
    // Numbered only now that the object belongs to the new owner: without an
    // owner the numbering gives the bare base, which may be taken too. The
    // numbering looks at component names, so a user name it gives that is
    // still taken gets the first free number of its own.
    const QString unique = GetUniqueUserName(this);
    FUserName = IsValidUserName(unique) ? unique : FreeUserName(unique);
    TppUserNameTable::Forget(this);
}

// ---- Design-time

TppFormDesigner* TppCommunicator::GetFormDesigner() const
{
    // An own designer comes before the parent's. GetDesignEventHub does the reverse and uses its
    // own field only at the top of the chain.
    if (FComponentDesigner)
        return FComponentDesigner->GetFormDesigner();
    const TppCommunicator* parent = GetParentCommunicator();
    return parent ? parent->GetFormDesigner() : nullptr;
}

TppCommunicator* TppCommunicator::GetDesignEventHub() const
{
    const TppCommunicator* parent = GetParentCommunicator();
    return parent ? parent->GetDesignEventHub() : FDesignEventHub;
}

void TppCommunicator::SetDesignEventHub(TppCommunicator* aValue)
{
    if (aValue == FDesignEventHub)
        return;
    // Checked before anything changes, so a wrong type leaves the present hub and its link in
    // place.
    if (aValue && !dynamic_cast<TppDesignEventHub*>(aValue))
        throw EFolioforgeError(
            QStringLiteral("TppCommunicator.SetDesignEventHub: Value must be of type TppDesignEventHub"));
    if (FDesignEventHub)
        RemoveNotify(FDesignEventHub);
    FDesignEventHub = aValue;
    // The notify link lets Notify clear FDesignEventHub when the hub is freed. A null value adds
    // no link.
    AddNotify(FDesignEventHub);
}

void TppCommunicator::SendDesignMessage(int32_t aMsg, intptr_t, TObject* aOParam)
{
    if (auto* hub = dynamic_cast<TppDesignEventHub*>(GetDesignEventHub()))
        hub->RouteDesignMessage(this, aMsg, aOParam);
}

void TppCommunicator::BeforePropertyChange(const QString& aPropertyName)
{
    if (auto* hub = dynamic_cast<TppDesignEventHub*>(GetDesignEventHub()))
        hub->PropertyChanging(this, aPropertyName);
}

void TppCommunicator::AfterPropertyChange()
{
    if (GetComponentState().Contains(csDestroying))
        return;
    if (auto* hub = dynamic_cast<TppDesignEventHub*>(GetDesignEventHub()))
        hub->PropertyChanged(this);
}

void TppCommunicator::PropertyChange()
{
    AfterPropertyChange();
}

// ---------------------------------------------------------------------------
// TraTppCommunicatorRTTI

namespace {

QString UserNameProp()
{
    return QStringLiteral("UserName");
}

} // namespace

VELMIRA_CLASS_INFO(TraTppCommunicatorRTTI, table) {}

void TraTppCommunicatorRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    aPropList.AddProp(UserNameProp());
}

TClass TraTppCommunicatorRTTI::RefClass() const
{
    return TppCommunicator::ClassInfo();
}

bool TraTppCommunicatorRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    if (!ppSameText(aPropName, UserNameProp()))
        return inherited::GetPropRec(aClass, aPropName, aPropRec);
    aPropRec = PropToRec(UserNameProp(), daString, false);
    return true;
}

bool TraTppCommunicatorRTTI::GetPropValue(TObject* aObject, const QString& aPropName,
                                          TraValueRef aValue) const
{
    auto* communicator = dynamic_cast<TppCommunicator*>(aObject);
    if (!communicator || !ppSameText(aPropName, UserNameProp()))
        return inherited::GetPropValue(aObject, aPropName, std::move(aValue));
    aValue.Write(communicator->GetUserName());
    return true;
}

bool TraTppCommunicatorRTTI::SetPropValue(TObject* aObject, const QString& aPropName,
                                          const TraValue& aValue) const
{
    auto* communicator = dynamic_cast<TppCommunicator*>(aObject);
    if (!communicator || !ppSameText(aPropName, UserNameProp()))
        return inherited::SetPropValue(aObject, aPropName, aValue);
    // SetUserName may refuse or number the value; true means that the property was handled, not
    // that the name was taken as given.
    communicator->SetUserName(aValue.AsString());
    return true;
}

namespace {

// The unit's start-up registers the communicator's adapter; its end removes it.
struct TppCommUnit {
    TppCommUnit() { RegisterRTTIClass(RTTIClass<TraTppCommunicatorRTTI>()); }
    ~TppCommUnit() { UnregisterRTTIClass(RTTIClass<TraTppCommunicatorRTTI>()); }
    // A copy would unregister the adapter a second time when destroyed.
    TppCommUnit(const TppCommUnit&) = delete;
    TppCommUnit& operator=(const TppCommUnit&) = delete;
};

const TppCommUnit ppCommUnit;

} // namespace
