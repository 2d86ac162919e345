#pragma once
// TppCommunicator, the component base of nearly every report object. It adds
// to the component four services that do not depend on ownership or the
// parent/child tree:
//  1. two-way notify links: an object that is freed tells every linked object
//     to forget it (ppopRemove), and a few state changes travel the same way;
//  2. numbered events (ids 0..255) with named parameters, sent to an ordered
//     list of listeners, each of which receives only the ids in its own set;
//  3. user names: a user-facing name beside the component Name, unique among
//     the objects of one root, and the naming of new components;
//  4. design-time hooks (design state, component designer, design event hub),
//     empty in a program without a designer.
// An object that is no communicator, or needs a listener of its own, owns a
// plain TppCommunicator (by convention in a field FWalkieTalkie).

#include "platform/core/Classes.h"
#include "report/foundation/ppCollectionBase.h"
#include "report/foundation/ppRTTI.h"
#include "report/foundation/ppTypes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

class IppComponentDesigner;
class TppCommunicator;
class TppFormDesigner;

using TppNotifyEvent =
    std::function<void(TObject* Sender, TppCommunicator* aCommunicator, TppOperationType aOperation)>;
using TppEventNotifyEvent = std::function<void(TObject* Sender, TppCommunicator* aCommunicator,
                                               int32_t aEventID, TraParamList* aParams)>;

// The communicators one communicator is linked to, or heard by, in order.
// A walk (ForEach) goes over the members the list had when the walk began,
// skips those removed meanwhile and ends when the list is freed, so a member
// that is called may add, remove or free anything, itself included, without
// being called twice or making the walk skip another member.
class TppCommunicatorList {
public:
    TppCommunicatorList() = default;
    ~TppCommunicatorList();
    TppCommunicatorList(const TppCommunicatorList&) = delete;
    TppCommunicatorList& operator=(const TppCommunicatorList&) = delete;

    int32_t GetCount() const { return FItems.GetCount(); }
    TppCommunicator* GetItem(int32_t aIndex) const { return FItems.GetItem(aIndex); }
    const std::vector<TppCommunicator*>& Members() const { return FItems.Items(); }
    bool Contains(TppCommunicator* aMember) const;
    void Add(TppCommunicator* aMember);
    // False when the member is absent; walks under way skip it.
    bool Remove(TppCommunicator* aMember);
    // The members in a new order (with any new ones); walks under way keep theirs.
    void SetMembers(const std::vector<TppCommunicator*>& aMembers);
    void ForEach(bool aBackwards, const std::function<void(TppCommunicator*)>& aVisit);

private:
    // A walk goes over the list itself until the list changes; then each
    // walk under way takes a copy of the members it has still to visit, so an
    // event costs no copy unless a receiver changes the list.
    struct TWalk {
        std::vector<TppCommunicator*> Members;
        std::size_t Next = 0;
        bool Backwards = false;
        bool Copied = false;
        bool ListFreed = false;
        TWalk* Outer = nullptr;

        // The next member to visit, or null when the walk is over.
        TppCommunicator* Step(const std::vector<TppCommunicator*>& aItems);
    };

    // Called before the members change.
    void DetachWalks();

    // A long list (a band hears every draw command of its page) also keeps
    // its members in a hashed set, so asking for one costs the same at any length.
    static constexpr int32_t HashedFrom = 16;
    bool Hashed() const { return GetCount() >= HashedFrom; }

    TppList<TppCommunicator*> FItems;
    std::unordered_set<TppCommunicator*> FHashed;
    TWalk* FWalks = nullptr;
};

class TppCommunicator : public TComponent {
    VELMIRA_CLASS(TppCommunicator, TComponent)

public:
    explicit TppCommunicator(TComponent* aOwner);
    // Tells the linked objects that are still linked (an object that ended
    // without being freed) to forget this one.
    ~TppCommunicator() override;
    // Tells every linked object (ppopRemove) to forget this one while it is
    // still whole, so a receiver can still ask what it is, then forgets them.
    void BeforeDestruction() override;

    // ---- Design-time hooks
    virtual std::shared_ptr<IppComponentDesigner> GetComponentDesigner() const;
    virtual QString GetDefaultUserName();
    virtual QString GetUserName() const;
    virtual void SetComponentDesigner(std::shared_ptr<IppComponentDesigner> aValue);

protected:
    // Called with the states passed to DSInclude or DSExclude when one changed.
    virtual void DesignStateChange(const TppDesignStates& aStates);

public:
    virtual TppDesignStates GetDesignState() const;
    // Ignores a text that is no identifier; a taken name gets the first free
    // number appended, except that a taken name already ending in 1 to 9 is
    // refused silently.
    virtual void SetUserName(const QString& aValue);
    virtual void PropertyChange();
    // Moves the object to another owner, renaming its user name when the new
    // owner has one of that name already (renamed once it has joined).
    virtual void ChangeOwner(TComponent* aNewOwner);
    // A component Name for a new component, unique among this object's owner's
    // components (this object's own when it has no owner).
    virtual QString GetValidName(TComponent* aComponent);
    virtual void AfterPropertyChange();
    virtual void BeforePropertyChange(const QString& aPropertyName);
    virtual void SendDesignMessage(int32_t aMsg, intptr_t aWParam, TObject* aOParam);
    // The receiving side of notify links; for ppopRemove it forgets the sender
    // everywhere first. Overrides call this one.
    virtual void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation);
    // The receiving side of events; overrides switch on the id.
    virtual void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams);
    virtual void DSExclude(const TppDesignStates& aStates);
    virtual void DSInclude(const TppDesignStates& aStates);
    // An identifier that no other object of the root uses as user name.
    virtual bool IsValidUserName(const QString& aUserName);
    // Searched from the root of the parent chain among its owner's components.
    virtual TppCommunicator* FindUserObject(const QString& aUserName);
    // EArgumentException without component (also GetValidName).
    virtual QString GetUniqueUserName(TComponent* aComponent);
    // The text that places this object among the listeners of another; empty
    // listeners are appended, others keep the list sorted.
    virtual QString EventOrder() const;

    void Loaded() override;
    // Keeps a user name derived from the old Name in step and sends
    // ppevNameChange (not while being read or loaded, unless pasting).
    void SetName(const QString& aNewName) override;

    // ---- Notify links
    void AddNotify(TppCommunicator* aCommunicator);
    void RemoveNotify(TppCommunicator* aCommunicator);
    bool IsNotifying(TppCommunicator* aCommunicator) const
    {
        return FNotifyList && FNotifyList->Contains(aCommunicator);
    }
    // Notify on every linked object, the last linked first.
    void SendNotify(TppCommunicator* aCommunicator, TppOperationType aOperation);
    TppCommunicator* GetNotifyCommunicator(int32_t aIndex) const;
    int32_t GetNotifyCommunicatorCount() const;

    // ---- Events
    void AddEventNotify(TppCommunicator* aCommunicator);
    void RemoveEventNotify(TppCommunicator* aCommunicator);
    // Delivers the event to every listener whose set holds the id (0..255).
    void SendEventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams);
    // Whether a linked object wants the id; senders skip costly parameters otherwise.
    bool IsActiveNotify(int32_t aEventID) const;
    const TppEvents& GetEventNotifies() const { return FEvents; }
    void SetEventNotifies(const TppEvents& aValue) { FEvents = aValue; }

    // ---- Naming and the tree
    // The parent component when it is a communicator; none otherwise.
    TppCommunicator* GetParentCommunicator() const;
    // The first communicator owned by aComponent whose user name equals the
    // text, ignoring ASCII case.
    static TppCommunicator* FindUserObjectInComponent(const QString& aUserName, const TComponent* aComponent);

    // ---- Design-time
    // The component designer's form designer, else the parent's; none at the root.
    TppFormDesigner* GetFormDesigner() const;
    // The hub of the top-most parent communicator.
    TppCommunicator* GetDesignEventHub() const;
    // EFolioforgeError for an object that is no TppDesignEventHub.
    void SetDesignEventHub(TppCommunicator* aValue);

    TppNotifyEvent OnNotify;
    TppEventNotifyEvent OnEventNotify;

private:
    // aBase followed by the first number 1, 2, ... that no other object of
    // the root uses as user name.
    QString FreeUserName(const QString& aBase);
    void NotifyRemoval();

    std::shared_ptr<IppComponentDesigner> FComponentDesigner;
    TppDesignStates FDesignState;
    std::unique_ptr<TppCommunicatorList> FNotifyList;
    std::unique_ptr<TppCommunicatorList> FEventNotifyList;
    TppEvents FEvents;
    TppCommunicator* FDesignEventHub = nullptr;
    QString FUserName;
};

// Letters, digits and underscores, not starting with a digit.
bool ppIsValidIdentifier(const QString& aText);

// The component as a communicator, or null: dynamic_cast's answer, read from
// the class table. The walks over a form's components that look for
// communicators (user names, the components a pipeline's fields were built
// among) and every border setter would otherwise pay a cast down a deep
// control hierarchy for each.
const TppCommunicator* ppCommunicatorOf(const TComponent* aComponent);
TppCommunicator* ppCommunicatorOf(TComponent* aComponent);

// The adapter of TppCommunicator: adds the writable "UserName".
class TraTppCommunicatorRTTI : public TraTComponentRTTI {
    VELMIRA_CLASS(TraTppCommunicatorRTTI, TraTComponentRTTI)

public:
    TraTppCommunicatorRTTI() = default;

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
    bool SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const override;
};
