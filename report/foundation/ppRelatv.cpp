/*
 * Links report objects into trees and keeps the register of component classes. A tree link has two
 * halves, the child's FParent and the parent's FChildren: SetParent and LeaveParent change both,
 * while AddChild, InsertChild, MoveChild and RemoveChild touch the list alone. Positions read from
 * a stream wait in FPosition until ReadState has the children put in order. A script adapter
 * reaches the same setters by property name. Class registrations pass through a replaceable
 * procedure into one list, which tells its subscribers; that list, the procedures and the
 * adapter's registration belong to a single static unit object.
 */
#include "report/foundation/ppRelatv.h"

#include "platform/core/ComponentStream.h"
#include "report/foundation/ppUtils.h"

#include <algorithm>

VELMIRA_CLASS_INFO(TppRelative, table) {}

TppRelative::TppRelative(TComponent* aOwner) : TppCommunicator(aOwner) {}

// Once BeforeDestruction has run, FParent is null and LeaveParent does nothing here. FreeChildren
// called at this point reaches this class's own RemoveChild, because a descendant's override is
// already gone.
TppRelative::~TppRelative()
{
    Destroying();
    LeaveParent();
    FreeChildren();
}

void TppRelative::BeforeDestruction()
{
    Destroying();
    LeaveParent();
    inherited::BeforeDestruction();
}

void TppRelative::LeaveParent()
{
    if (!FParent)
        return;
    // FParent is cleared only after the call, so an override of RemoveChild can still read the
    // child's parent. The cleared field makes a second LeaveParent return at once.
    FParent->RemoveChild(this);
    FParent = nullptr;
}

bool TppRelative::HasDesignPosition() const
{
    return false;
}

void TppRelative::DoOnPropertyChange() {}

TppRelative* TppRelative::GetParent() const
{
    return FParent;
}

void TppRelative::SetParent(TppRelative* aValue)
{
    // The same parent again changes nothing, so that a child read once more
    // into its tree (an inherited component) keeps its place.
    if (aValue == FParent || !HasParent())
        return;
    // The old parent's RemoveChild runs while FParent still names it, and the new parent's
    // AddChild runs once FParent names the new one, so an override of either sees the matching
    // link. A null value only detaches.
    if (FParent)
        FParent->RemoveChild(this);
    FParent = aValue;
    if (FParent)
        FParent->AddChild(this);
}

int32_t TppRelative::GetAllChildCount() const
{
    return GetChildCount();
}

TppRelative* TppRelative::GetAllChildForIndex(int32_t aIndex) const
{
    return GetChildForIndex(aIndex);
}

void TppRelative::GetOtherChildren(const TppGetChildProc&, TComponent*) {}

void TppRelative::AddChild(TppRelative* aChild)
{
    FChildren.Add(aChild);
}

void TppRelative::InsertChild(int32_t aPosition, TppRelative* aChild)
{
    FChildren.Insert(aPosition, aChild);
}

int32_t TppRelative::IndexOfChild(const TppRelative* aChild) const
{
    return FChildren.IndexOf(const_cast<TppRelative*>(aChild));
}

void TppRelative::MoveChild(int32_t aCurIndex, int32_t aNewIndex)
{
    FChildren.Move(aCurIndex, aNewIndex);
}

int32_t TppRelative::RemoveChild(TppRelative* aChild)
{
    // Children freed with their parent leave the last first: that one is
    // found without a walk of the whole list.
    const int32_t last = GetChildCount() - 1;
    // The test of last >= 0 keeps an empty list from being asked for item -1.
    const int32_t index = last >= 0 && GetChildForIndex(last) == aChild ? last : IndexOfChild(aChild);
    if (index >= 0)
        FChildren.Extract(index);
    return index;
}

void TppRelative::FreeChildren()
{
    // Clears the flag on every way out of the function, an exception included.
    struct TFreeing {
        bool& Flag;
        explicit TFreeing(bool& aFlag) : Flag(aFlag) { Flag = true; }
        ~TFreeing() { Flag = false; }
    } freeing(FFreeingChildren);
    while (GetChildCount() > 0) {
        // The last index is taken afresh each turn, so the loop still holds when deleting one
        // child removes others from the list too.
        const int32_t last = GetChildCount() - 1;
        TppRelative* child = GetChildForIndex(last);
        // A child listed here under another parent would not leave by itself.
        if (child->FParent != this)
            FChildren.Extract(last);
        delete child;
        // Each turn shortens the list, whatever the child's RemoveChild did.
        if (GetChildCount() > last && GetChildForIndex(last) == child)
            FChildren.Extract(last);
    }
}

// Ignores null, a source that is no TppRelative, and itself. The children this object had before
// are freed, not merged with the source's.
void TppRelative::Transfer(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppRelative*>(aSource);
    if (!source || source == this)
        return;
    FOrderedChildren = source->FOrderedChildren;
    SetParent(source->GetParent());
    FreeChildren();
    // Works from a copy, because RemoveChild shortens the source's list during the moves and an
    // index into it would skip children.
    std::vector<TppRelative*> children;
    for (int32_t i = 0; i < source->GetChildCount(); ++i)
        children.push_back(source->GetChildForIndex(i));
    for (TppRelative* child : children) {
        // Only children that shared the source's owner change hands; one owned by something else
        // keeps its owner and just gets a new parent.
        if (child->GetOwner() == source->GetOwner())
            child->ChangeOwner(GetOwner());
        // Takes the child off the source's list even if its FParent names another object, a case
        // SetParent alone would not cover. When FParent is the source, SetParent calls RemoveChild
        // once more, which finds nothing and returns -1.
        source->RemoveChild(child);
        child->SetParent(this);
    }
}

void TppRelative::GetChildren(const TppGetChildProc& aProc, TComponent* aRoot)
{
    for (int32_t i = 0; i < GetChildCount(); ++i)
        aProc(GetChildForIndex(i));
    GetOtherChildren(aProc, aRoot);
}

void TppRelative::SetChildType(int32_t aValue)
{
    // The parent's RemoveChild runs with the old type and its AddChild with the new one, so a
    // parent that treats types differently sees the right value each time. With three children,
    // the one at index 0 ends at index 2. FParent itself stays set throughout.
    TppRelative* parent = HasParent() ? FParent : nullptr;
    if (parent)
        parent->RemoveChild(this);
    FChildType = aValue;
    if (parent)
        parent->AddChild(this);
}

int32_t TppRelative::GetIndex() const
{
    return FParent ? FParent->IndexOfChild(this) : -1;
}

void TppRelative::SetPosition(int32_t aValue)
{
    const TComponentState& state = GetComponentState();
    if (state.Contains(csReading) || state.Contains(csLoading)) {
        // The siblings may not all be there yet, so the list is left alone; RestoreChildPositions
        // uses the value later.
        FPosition = aValue;
        return;
    }
    MoveToPosition(aValue);
    PropertyChange();
}

void TppRelative::MoveToPosition(int32_t aIndex)
{
    if (!FParent)
        return;
    // Clamps to the list: among four children 9 becomes 3 and -2 becomes 0. The upper bound is
    // skipped for an empty list, where it would turn the target into -1.
    int32_t target = std::max(aIndex, 0);
    if (FParent->GetChildCount() > 0)
        target = std::min(target, FParent->GetChildCount() - 1);
    if (GetIndex() == target)
        return;
    // The target counts places after the removal. Moving A to 2 in A, B, C leaves B, C, and the
    // insertion at 2 gives B, C, A.
    FParent->RemoveChild(this);
    FParent->InsertChild(target, this);
}

void TppRelative::RestoreChildPositions()
{
    if (!FOrderedChildren || GetChildCount() == 0)
        return;
    // Sorts by stored position before moving anything, since the moves reorder the list being
    // read. For A, B, C with stored positions 2, 0, 1 the places are B, C, A. A child still at the
    // default -1, or beyond the list, gets no place and ends up wherever the others leave it.
    std::vector<TppRelative*> places(static_cast<std::size_t>(GetChildCount()), nullptr);
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        TppRelative* child = GetChildForIndex(i);
        if (child->FPosition >= 0 && child->FPosition < GetChildCount())
            places[static_cast<std::size_t>(child->FPosition)] = child;
    }
    // Goes from the front, so in a fully filled table each child comes from behind the places
    // already settled and does not shift them: A, B, C becomes B, A, C, then B, C, A.
    for (std::size_t place = 0; place < places.size(); ++place)
        if (places[place])
            places[place]->MoveToPosition(static_cast<int32_t>(place));
}

bool TppRelative::HasParent() const
{
    return true;
}

TComponent* TppRelative::GetParentComponent() const
{
    return FParent;
}

void TppRelative::SetParentComponent(TComponent* aValue)
{
    if (auto* relative = dynamic_cast<TppRelative*>(aValue))
        SetParent(relative);
}

void TppRelative::ReadState(TReader* aReader)
{
    // The children and their stored positions exist only after the inherited read, so the ordering
    // has to follow it.
    inherited::ReadState(aReader);
    RestoreChildPositions();
}

void TppRelative::DefineProperties(TFiler* aFiler)
{
    if (HasDesignPosition())
        inherited::DefineProperties(aFiler);
    // The value goes straight into the field: SetChildType would move the object to the end of its
    // parent's list in the middle of reading.
    if (!IsPublishedProp(ClassType(), QStringLiteral("ChildType")))
        aFiler->DefineProperty(
            QStringLiteral("ChildType"), [this](TReader* aReader) { FChildType = aReader->ReadInteger(); },
            nullptr, false);
}

void TppRelative::ChangeOwner(TComponent* aNewOwner)
{
    // Kept before the inherited call replaces it, since the children are compared with the old
    // owner. A child with another owner is passed over, and its own children with it.
    TComponent* oldOwner = GetOwner();
    if (oldOwner == aNewOwner)
        return;
    inherited::ChangeOwner(aNewOwner);
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (GetChildForIndex(i)->GetOwner() == oldOwner)
            GetChildForIndex(i)->ChangeOwner(aNewOwner);
}

// The parent is told before this object's own hook runs, so in a chain of parents the hook of the
// topmost one comes first and that of the changed object last.
void TppRelative::PropertyChange()
{
    inherited::PropertyChange();
    if (FParent)
        FParent->PropertyChange();
    DoOnPropertyChange();
}

// ---------------------------------------------------------------------------
// TraTppRelativeRTTI

namespace {

// ReadOnly is what GetPropRec reports; an entry marked false also needs its own branch in
// SetPropValue.
struct TRelativeName {
    const char* Name;
    TraDataType DataType;
    bool ReadOnly;
};

const TRelativeName RelativeNames[] = {
    {"AllChildCount", daInteger, true},   {"ChildCount", daInteger, true},
    {"Index", daInteger, true},           {"ChildType", daInteger, false},
    {"Position", daInteger, false},       {"FreeingChildren", daBoolean, true},
    {"OrderedChildren", daBoolean, true}, {"Parent", daClass, false},
};

const TRelativeName* FindRelativeName(const QString& aName)
{
    for (const TRelativeName& entry : RelativeNames)
        if (ppSameText(aName, QLatin1String(entry.Name)))
            return &entry;
    return nullptr;
}

// Expects the spelling of the RelativeNames table, which GetPropValue passes on whatever case the
// script used. Parent is the fall-through, so a new table entry without a branch here would yield
// the parent.
TraValue RelativeValue(const TppRelative& aRelative, const QString& aName)
{
    if (aName == QLatin1String("AllChildCount"))
        return aRelative.GetAllChildCount();
    if (aName == QLatin1String("ChildCount"))
        return aRelative.GetChildCount();
    if (aName == QLatin1String("Index") || aName == QLatin1String("Position"))
        return aRelative.GetIndex();
    if (aName == QLatin1String("ChildType"))
        return aRelative.GetChildType();
    if (aName == QLatin1String("FreeingChildren"))
        return aRelative.GetFreeingChildren();
    if (aName == QLatin1String("OrderedChildren"))
        return aRelative.GetOrderedChildren();
    return aRelative.GetParent();
}

} // namespace

VELMIRA_CLASS_INFO(TraTppRelativeRTTI, table) {}

void TraTppRelativeRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    for (const TRelativeName& entry : RelativeNames)
        aPropList.AddProp(QLatin1String(entry.Name));
}

TClass TraTppRelativeRTTI::RefClass() const
{
    return TppRelative::ClassInfo();
}

bool TraTppRelativeRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    const TRelativeName* entry = FindRelativeName(aPropName);
    if (!entry)
        return inherited::GetPropRec(aClass, aPropName, aPropRec);
    const QString name = QLatin1String(entry->Name);
    aPropRec = entry->DataType == daClass ? ClassPropToRec(name, TppRelative::ClassInfo(), entry->ReadOnly)
                                          : PropToRec(name, entry->DataType, entry->ReadOnly);
    return true;
}

bool TraTppRelativeRTTI::GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const
{
    auto* relative = dynamic_cast<TppRelative*>(aObject);
    const TRelativeName* entry = FindRelativeName(aPropName);
    // A null object fails the cast and goes to the inherited adapter, as does a name outside the
    // table. The value reference is moved only on this path, so the write below still has it.
    if (!relative || !entry)
        return inherited::GetPropValue(aObject, aPropName, std::move(aValue));
    aValue.Write(RelativeValue(*relative, QLatin1String(entry->Name)));
    return true;
}

bool TraTppRelativeRTTI::SetPropValue(TObject* aObject, const QString& aPropName,
                                      const TraValue& aValue) const
{
    auto* relative = dynamic_cast<TppRelative*>(aObject);
    if (relative && ppSameText(aPropName, QStringLiteral("ChildType")))
        relative->SetChildType(static_cast<int32_t>(aValue.AsOrdinal()));
    else if (relative && ppSameText(aPropName, QStringLiteral("Position")))
        relative->SetPosition(static_cast<int32_t>(aValue.AsOrdinal()));
    else if (relative && ppSameText(aPropName, QStringLiteral("Parent")))
        ppSetParentFromScript(relative, dynamic_cast<TppRelative*>(aValue.AsObject()));
    else
        return inherited::SetPropValue(aObject, aPropName, aValue);
    return true;
}

void ppSetParentFromScript(TppRelative* aRelative, TppRelative* aParent)
{
    // Climbs from the wanted parent, itself included, to the root. If A holds B and B holds C,
    // putting A under C visits C, B, A and throws. A null parent skips the loop and detaches the
    // relative.
    for (const TppRelative* above = aParent; above; above = above->GetParent())
        if (above == aRelative)
            throw EFolioforgeError(QStringLiteral("\"%1\" não pode ficar dentro de si mesmo nem de algo que contém.")
                                       .arg(aRelative->GetName()));
    aRelative->SetParent(aParent);
}

// ---------------------------------------------------------------------------
// Registration of report component classes

VELMIRA_CLASS_INFO(TppRegComponent, table) {}

// Three parameters are plain int32_t and stand in another order than in ppDoRegisterComponent, so
// a mix-up would compile.
TppRegComponent::TppRegComponent(TComponentClass aComponentClass, int32_t aHInstance, const QString& aHint,
                                 int32_t aHintIndex, int32_t aToolBarPosition, const QString& aToolBarName)
    : FHInstance(aHInstance), FComponentClass(aComponentClass), FToolBarPosition(aToolBarPosition),
      FToolBarName(aToolBarName), FHint(aHint), FHintIndex(aHintIndex)
{
}

VELMIRA_CLASS_INFO(TppRegListSubscriber, table) {}

void TppRegListSubscriber::RegisterListChanged()
{
    if (OnListChanged)
        OnListChanged(this);
}

std::size_t TppRegList::Checked(int32_t aIndex) const
{
    // Negative values are refused before the cast, which would turn -1 into a huge index.
    if (aIndex < 0 || aIndex >= GetCount())
        ppListIndexError(aIndex);
    return static_cast<std::size_t>(aIndex);
}

const QString& TppRegList::GetStrings(int32_t aIndex) const
{
    return FItems[Checked(aIndex)].first;
}

// The list keeps ownership; the pointer outlives later additions but not the deletion of its
// entry.
TppRegComponent* TppRegList::GetObjects(int32_t aIndex) const
{
    return FItems[Checked(aIndex)].second.get();
}

int32_t TppRegList::IndexOf(const QString& aName) const
{
    for (int32_t i = 0; i < GetCount(); ++i)
        if (ppSameText(FItems[static_cast<std::size_t>(i)].first, aName))
            return i;
    return -1;
}

// Takes duplicates as they come; ppDoRegisterComponent deletes an entry of the same name
// beforehand.
int32_t TppRegList::AddObject(const QString& aName, std::unique_ptr<TppRegComponent> aObject)
{
    FItems.emplace_back(aName, std::move(aObject));
    Changed();
    return GetCount() - 1;
}

void TppRegList::Delete(int32_t aIndex)
{
    FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(Checked(aIndex)));
    Changed();
}

void TppRegList::Changed()
{
    if (OnChange)
        OnChange(this);
    if (!FNotifyList)
        return;
    // Iterates over a copy, so a subscriber may call AddNotify or RemoveNotify from its handler.
    // One removed during the round is still called in it and must live until the round ends.
    const std::vector<TppRegListSubscriber*> subscribers = *FNotifyList;
    for (TppRegListSubscriber* subscriber : subscribers)
        subscriber->RegisterListChanged();
}

// Holds a bare pointer, so a subscriber must be removed before it is destroyed. Adding it twice
// means being told twice, and RemoveNotify takes off one entry at a time.
void TppRegList::AddNotify(TppRegListSubscriber* aSubscriber)
{
    if (!FNotifyList)
        FNotifyList = std::make_unique<std::vector<TppRegListSubscriber*>>();
    FNotifyList->push_back(aSubscriber);
}

void TppRegList::RemoveNotify(TppRegListSubscriber* aSubscriber)
{
    if (!FNotifyList)
        return;
    const auto found = std::find(FNotifyList->begin(), FNotifyList->end(), aSubscriber);
    if (found != FNotifyList->end())
        FNotifyList->erase(found);
    if (FNotifyList->empty())
        FNotifyList.reset();
}

namespace {

// This unit's state: the procedures it installs and the registrations. Built
// on first use, so a unit that registers at its start-up always finds the
// procedures, and ends only after that unit has ended.
struct TppRelatvUnit {
    TppRegisterComponentProc RegisterProc = ppDoRegisterComponent;
    TppUnregisterComponentProc UnregisterProc = ppDoUnregisterComponent;
    std::unique_ptr<TppRegList> RegList;

    TppRelatvUnit() { RegisterRTTIClass(RTTIClass<TraTppRelativeRTTI>()); }
    ~TppRelatvUnit()
    {
        // The procedures go first, so a registration attempted while the list is being freed finds
        // none installed and is refused with an exception.
        RegisterProc = nullptr;
        UnregisterProc = nullptr;
        RegList.reset();
        UnregisterRTTIClass(RTTIClass<TraTppRelativeRTTI>());
    }
    TppRelatvUnit(const TppRelatvUnit&) = delete;
    TppRelatvUnit& operator=(const TppRelatvUnit&) = delete;
};

TppRelatvUnit& RelatvUnit()
{
    static TppRelatvUnit unit;
    return unit;
}

// Runs the unit's start-up with the program's.
const TppRelatvUnit& ppRelatvStartUp = RelatvUnit();

// Runs before the callers change anything, so a null or unsuitable class leaves both registers as
// they were.
void CheckComponentClass(TComponentClass aComponentClass, const char* aRoutine)
{
    if (!aComponentClass || !aComponentClass->InheritsFrom(TComponent::ClassInfo()))
        throw EArgumentException(
            QStringLiteral("%1: a component class is required").arg(QLatin1String(aRoutine)));
}

} // namespace

TppRegList& ppRegisteredComponents()
{
    std::unique_ptr<TppRegList>& list = RelatvUnit().RegList;
    if (!list)
        list = std::make_unique<TppRegList>();
    return *list;
}

void ppDoRegisterComponent(TComponentClass aComponentClass, const QString& aToolBarName,
                           int32_t aToolBarPosition, int32_t aHInstance, const QString& aHint,
                           int32_t aHintIndex)
{
    CheckComponentClass(aComponentClass, "ppDoRegisterComponent");
    TppRegList& list = ppRegisteredComponents();
    const QString name = aComponentClass->ClassName();
    if (const int32_t index = list.IndexOf(name); index >= 0) {
        // A replaced class loses its old place and goes to the end of the list. Subscribers are
        // told twice, first with the entry missing and then with the new one.
        list.Delete(index);
        UnRegisterClass(aComponentClass);
    }
    auto registration = std::make_unique<TppRegComponent>(aComponentClass, aHInstance, aHint, aHintIndex,
                                                          aToolBarPosition, aToolBarName);
    // Streaming comes before the list, so subscribers told by AddObject already find the class
    // registered.
    RegisterClass(aComponentClass);
    list.AddObject(name, std::move(registration));
}

void ppDoUnregisterComponent(TComponentClass aComponentClass)
{
    CheckComponentClass(aComponentClass, "ppDoUnregisterComponent");
    UnRegisterClass(aComponentClass);
    // Reads the field directly, because ppRegisteredComponents would create a list merely to find
    // nothing in it.
    TppRegList* list = RelatvUnit().RegList.get();
    const int32_t index = list ? list->IndexOf(aComponentClass->ClassName()) : -1;
    if (index >= 0)
        list->Delete(index);
}

// Returns a reference, so assigning to it installs another procedure and assigning null makes
// RegisterComponentClass throw.
TppRegisterComponentProc& ppRegisterComponentProc()
{
    return RelatvUnit().RegisterProc;
}

TppUnregisterComponentProc& ppUnregisterComponentProc()
{
    return RelatvUnit().UnregisterProc;
}

void RegisterComponentClass(TComponentClass aComponentClass, const QString& aToolBarName,
                            int32_t aToolBarPosition, int32_t aHintIndex, const QString& aHint,
                            int32_t aHInstance)
{
    const TppRegisterComponentProc& proc = ppRegisterComponentProc();
    if (!proc)
        throw EComponentError(QStringLiteral("Unable to register component classes."));
    // The last three arguments change order here: the hint index comes in before the hint and the
    // module last, while the procedure takes module, hint, hint index.
    proc(aComponentClass, aToolBarName, aToolBarPosition, aHInstance, aHint, aHintIndex);
}

void UnregisterComponentClass(TComponentClass aComponentClass)
{
    const TppUnregisterComponentProc& proc = ppUnregisterComponentProc();
    if (!proc)
        throw EComponentError(QStringLiteral("Unable to unregister component classes."));
    proc(aComponentClass);
}
