#pragma once
// TppRelative: a communicator with an ordered parent/child tree apart from
// component ownership. Reports, bands, groups, report components, pipelines,
// pages and draw commands hang in such trees; the tree decides the streaming
// order of children, the search root for user names, the way property changes
// travel up, and the freeing of children with their parent (whatever their
// owner).
//
// Beside it, the registry of report component classes: each component unit
// registers its printable classes once (class, palette page, position, hint),
// which also registers them for component streaming; a designer would build
// its palette from the list.

#include "report/foundation/ppComm.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

using TppGetChildProc = std::function<void(TComponent* aChild)>;

class TppRelative : public TppCommunicator {
    VELMIRA_CLASS(TppRelative, TppCommunicator)

public:
    explicit TppRelative(TComponent* aOwner);
    // Frees the children, the last first (leaving the parent first when the
    // object ended without being freed). A descendant whose RemoveChild must
    // see its children go frees them itself (FreeChildren) while it is whole.
    ~TppRelative() override;
    // Leaves the parent while still whole, so the parent's RemoveChild can
    // tell what is leaving and still finds it listed; then the communicator
    // tells its links.
    void BeforeDestruction() override;

    // Whether the streaming keeps the design-time position of the class
    // (producers, reports and pipelines say so).
    virtual bool HasDesignPosition() const;

protected:
    // Called last by PropertyChange.
    virtual void DoOnPropertyChange();

public:
    virtual TppRelative* GetParent() const;
    // Leaves the old parent's list and joins the new one's at its end; no
    // notification, no check for cycles.
    virtual void SetParent(TppRelative* aValue);
    // Containers that keep further children elsewhere count them too.
    virtual int32_t GetAllChildCount() const;
    virtual TppRelative* GetAllChildForIndex(int32_t aIndex) const;

protected:
    // Hands the objects a descendant streams as further children to aProc.
    virtual void GetOtherChildren(const TppGetChildProc& aProc, TComponent* aRoot);

public:
    // The child list alone: these never touch the child's Parent.
    virtual void AddChild(TppRelative* aChild);
    virtual void InsertChild(int32_t aPosition, TppRelative* aChild);
    virtual int32_t IndexOfChild(const TppRelative* aChild) const;
    virtual void MoveChild(int32_t aCurIndex, int32_t aNewIndex);
    // The child's former index; -1 when absent.
    virtual int32_t RemoveChild(TppRelative* aChild);
    // Takes the source's place in its tree and its children.
    virtual void Transfer(TPersistent* aSource);

    int32_t GetChildCount() const { return FChildren.GetCount(); }
    TppRelative* GetChildForIndex(int32_t aIndex) const { return FChildren.GetItem(aIndex); }
    // Frees every child, the last first, with FreeingChildren set meanwhile;
    // each child leaves through RemoveChild while still listed.
    void FreeChildren();
    // The children in list order, then the further ones.
    void GetChildren(const TppGetChildProc& aProc, TComponent* aRoot) override;

    int32_t GetChildType() const { return FChildType; }
    // A new kind moves the object to the end of its parent's list.
    void SetChildType(int32_t aValue);
    bool GetFreeingChildren() const { return FFreeingChildren; }
    bool GetOrderedChildren() const { return FOrderedChildren; }
    void SetOrderedChildren(bool aValue) { FOrderedChildren = aValue; }
    // The index among the parent's children; -1 without parent.
    int32_t GetIndex() const;
    int32_t GetPosition() const { return GetIndex(); }
    // While being read or loaded only remembered; otherwise moves the object
    // to that index, clamped to the parent's list.
    void SetPosition(int32_t aValue);

    bool HasParent() const override;
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* aValue) override;
    // After reading, the children go back to their stored positions.
    void ReadState(TReader* aReader) override;
    // The design position only for classes that have one; the legacy
    // "ChildType" is read (never written) unless the class publishes it.
    void DefineProperties(TFiler* aFiler) override;
    void ChangeOwner(TComponent* aNewOwner) override;
    void PropertyChange() override;

protected:
    // After reading with OrderedChildren set: puts every child whose stored
    // position lies in the list back there (a later child with the same
    // position wins the place). ReadState calls it.
    void RestoreChildPositions();
    const QString& GetKeyPropName() const { return FKeyPropName; }
    void SetKeyPropName(const QString& aValue) { FKeyPropName = aValue; }

private:
    void LeaveParent();
    void MoveToPosition(int32_t aIndex);

    TppList<TppRelative*> FChildren;
    int32_t FChildType = 0;
    bool FFreeingChildren = false;
    QString FKeyPropName;
    bool FOrderedChildren = false;
    TppRelative* FParent = nullptr;
    int32_t FPosition = -1;
};

// Sets the parent a script asks for. A parent that is the relative itself
// or lies below it would close a loop in the tree (every walk up it would
// run for ever): EFolioforgeError, and the relative stays where it was.
void ppSetParentFromScript(TppRelative* aRelative, TppRelative* aParent);

// The adapter of TppRelative.
class TraTppRelativeRTTI : public TraTppCommunicatorRTTI {
    VELMIRA_CLASS(TraTppRelativeRTTI, TraTppCommunicatorRTTI)

public:
    TraTppRelativeRTTI() = default;

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
    bool SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const override;
};

// ---------------------------------------------------------------------------
// Registration of report component classes

// One registered class with its palette place and hint.
class TppRegComponent : public TObject {
    VELMIRA_CLASS(TppRegComponent, TObject)

public:
    TppRegComponent(TComponentClass aComponentClass, int32_t aHInstance, const QString& aHint,
                    int32_t aHintIndex, int32_t aToolBarPosition, const QString& aToolBarName);

    // The module with the palette image; 0 for the program.
    int32_t GetHInstance() const { return FHInstance; }
    TComponentClass GetComponentClass() const { return FComponentClass; }
    int32_t GetToolBarPosition() const { return FToolBarPosition; }
    const QString& GetToolBarName() const { return FToolBarName; }
    const QString& GetHint() const { return FHint; }
    // The language text of the hint; 0 when the hint is given as text.
    int32_t GetHintIndex() const { return FHintIndex; }

private:
    int32_t FHInstance;
    TComponentClass FComponentClass;
    int32_t FToolBarPosition;
    QString FToolBarName;
    QString FHint;
    int32_t FHintIndex;
};

// Told when the registration list changes.
class TppRegListSubscriber : public TObject {
    VELMIRA_CLASS(TppRegListSubscriber, TObject)

public:
    TppRegListSubscriber() = default;

    virtual void RegisterListChanged();

    std::function<void(TObject* Sender)> OnListChanged;
};

// The registrations by class name (looked up ignoring case), in order; the
// list owns them. Every addition and deletion is signalled (OnChange), then
// told to the subscribers in subscription order.
class TppRegList {
public:
    TppRegList() = default;
    TppRegList(const TppRegList&) = delete;
    TppRegList& operator=(const TppRegList&) = delete;

    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
    // EListError for an index outside the list.
    const QString& GetStrings(int32_t aIndex) const;
    TppRegComponent* GetObjects(int32_t aIndex) const;
    int32_t IndexOf(const QString& aName) const;
    int32_t AddObject(const QString& aName, std::unique_ptr<TppRegComponent> aObject);
    void Delete(int32_t aIndex);

    void AddNotify(TppRegListSubscriber* aSubscriber);
    void RemoveNotify(TppRegListSubscriber* aSubscriber);

    std::function<void(TppRegList* Sender)> OnChange;

private:
    std::size_t Checked(int32_t aIndex) const;
    void Changed();

    std::vector<std::pair<QString, std::unique_ptr<TppRegComponent>>> FItems;
    std::unique_ptr<std::vector<TppRegListSubscriber*>> FNotifyList;
};

using TppRegisterComponentProc =
    std::function<void(TComponentClass aComponentClass, const QString& aToolBarName, int32_t aToolBarPosition,
                       int32_t aHInstance, const QString& aHint, int32_t aHintIndex)>;
using TppUnregisterComponentProc = std::function<void(TComponentClass aComponentClass)>;

// Replaces an earlier registration of the class name and registers the class
// for component streaming.
void ppDoRegisterComponent(TComponentClass aComponentClass, const QString& aToolBarName,
                           int32_t aToolBarPosition, int32_t aHInstance, const QString& aHint,
                           int32_t aHintIndex);
void ppDoUnregisterComponent(TComponentClass aComponentClass);
// The registrations; created on first use.
TppRegList& ppRegisteredComponents();

// The installed registration procedures: ppDoRegisterComponent and
// ppDoUnregisterComponent from the first use on, cleared when this unit ends.
TppRegisterComponentProc& ppRegisterComponentProc();
TppUnregisterComponentProc& ppUnregisterComponentProc();

// How the report component units register their classes: through the
// installed procedure; EComponentError "Unable to register component
// classes." (or "... unregister ...") when none is installed.
void RegisterComponentClass(TComponentClass aComponentClass, const QString& aToolBarName,
                            int32_t aToolBarPosition, int32_t aHintIndex, const QString& aHint,
                            int32_t aHInstance);
void UnregisterComponentClass(TComponentClass aComponentClass);
