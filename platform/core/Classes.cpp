/*
 * Components own other components, and collections own items. Whoever is freed leaves its owner's
 * list, and the owner frees what is still in its own. Component lists change through Insert and
 * Remove, which keep the owner pointer, the name index and the count of sibling-ignoring
 * components in step; Notification carries the news of arrivals and departures to owned components
 * and, for departures, across free-notification links. Collections gather their changes between
 * BeginUpdate and EndUpdate and report them through Update. String lists and design positions pass
 * through a TFiler, and a locked registry finds persistent classes by name.
 */
#include "platform/core/Classes.h"

#include "platform/core/ComponentStream.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StrUtils.h"

#include <QHash>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <utility>

namespace {

[[noreturn]] void RaiseListIndex(int64_t index)
{
    throw EListError(QStringLiteral("Índice da lista fora dos limites (%1)").arg(index));
}

template <class T> T* ItemAt(const std::vector<T*>& list, int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(list.size()))
        RaiseListIndex(index);
    return list[static_cast<std::size_t>(index)];
}

// The lists hold each entry once, and the one leaving is most often the
// latest (an owner frees its components the last first): the search starts
// at the back, so freeing a large family does not walk it once per member.
template <class T> void EraseEntry(std::vector<T*>& list, const T* item)
{
    const auto found = std::find(list.rbegin(), list.rend(), item);
    // A reverse iterator's base() lies one past the element it names, so the step forward comes
    // first: for the last of three entries, found.base() is end(), while next(found).base() is the
    // entry itself. An item that is not in the list changes nothing.
    if (found != list.rend())
        list.erase(std::next(found).base());
}

template <class T> int32_t IndexOf(const std::vector<T*>& list, const T* item)
{
    const auto found = std::find(list.begin(), list.end(), item);
    return found == list.end() ? -1 : static_cast<int32_t>(found - list.begin());
}

// Moves the entry at `from` to `to`, both inside the list.
template <class T> void MoveItem(std::vector<T*>& list, int32_t from, int32_t to)
{
    // The target counts in the list as it stands after the erase, so it is the final index in both
    // directions. Moving 0 to 2 in A B C D gives B C D, then B C A D.
    T* item = list[static_cast<std::size_t>(from)];
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, item);
}

} // namespace

// Letters and digits are judged by Unicode, so accented names pass. An empty name fails here;
// SetName lets one through by not asking.
bool IsValidIdent(const QString& ident)
{
    if (ident.isEmpty() || ident.front().isDigit())
        return false;
    return std::all_of(ident.begin(), ident.end(),
                       [](QChar c) { return c.isLetter() || c.isDigit() || c == QLatin1Char('_'); });
}

// ---------------------------------------------------------------------------
// TPersistent

VELMIRA_CLASS_INFO(TPersistent, table) {}

// The source gets the first say through AssignTo, so a class can learn to copy itself into a
// foreign type without that type knowing it. When nobody overrides either side, the two calls end
// in AssignError on the destination.
void TPersistent::Assign(TPersistent* source)
{
    if (!source)
        AssignError(nullptr);
    source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest)
{
    // The error is raised on the destination with the source as argument, which puts the two class
    // names in the right order in the message.
    dest->AssignError(this);
}

void TPersistent::AssignError(TPersistent* source)
{
    const QString sourceName = source ? source->ClassName() : QStringLiteral("nil");
    throw EConvertError(QStringLiteral("Não é possível atribuir um %1 a um %2").arg(sourceName, ClassName()));
}

void TPersistent::DefineProperties(TFiler*) {}

TPersistent* TPersistent::GetOwner() const
{
    return nullptr;
}

QString TPersistent::GetNamePath() const
{
    const TPersistent* owner = GetOwner();
    const QString ownerPath = owner ? owner->GetNamePath() : QString();
    return ownerPath.isEmpty() ? ClassName() : ownerPath + QLatin1Char('.') + ClassName();
}

// ---------------------------------------------------------------------------
// TComponent

namespace {

// Below this many components a walk over the list answers as soon.
constexpr std::size_t NameIndexFrom = 32;

} // namespace

// Speeds up FindComponent for long lists, and must give the answer a walk from the front would
// give. It holds plain pointers and owns no component.
struct TComponent::TNameIndex {
    // The first component of each name in the owner's list.
    QHash<TSameTextKey, TComponent*> First;
    // A name stands twice (only an owner that allows it in ValidateRename
    // lets that happen): every change of the list indexes it again.
    bool Twins = false;

    void Add(TComponent* component)
    {
        if (component->FName.isEmpty())
            return;
        // The subscript creates a null entry for a new name, so a null here means the name was
        // free. Unnamed components never get this far, or they would all count as twins.
        TComponent*& first = First[TSameTextKey{component->FName}];
        if (first)
            Twins = true;
        else
            first = component;
    }
    void Drop(const TComponent* component)
    {
        // The lookup uses the component's present name, so Drop must run before a rename changes
        // it. The pointer is compared because the entry may belong to another component of the
        // same name.
        const auto found = First.find(TSameTextKey{component->FName});
        if (found != First.end() && *found == component)
            First.erase(found);
    }
};

VELMIRA_CLASS_INFO(TComponent, table)
{
    table.Property("Name", &TComponent::GetName, &TComponent::SetName).Stored(false);
    table.Property("Tag", &TComponent::GetTag, &TComponent::SetTag).Default(0);
}

TComponent::TComponent(TComponent* owner)
{
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // The whole family is marked as being destroyed before anyone is told or freed, so listeners
    // can see the state. Linked components hear next, then the owned ones are freed, and the owner
    // is told last. When the owner itself is doing the freeing, FOwner is already null and the
    // last step is skipped.
    Destroying();
    RemoveFreeNotifications();
    DestroyComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

TComponent* TComponent::GetOwner() const
{
    return FOwner;
}

QString TComponent::GetNamePath() const
{
    return FName;
}

void TComponent::SetName(const QString& newName)
{
    // The comparison is exact, so a change of case alone still goes through. An empty name skips
    // the identifier check and leaves the component unnamed.
    if (FName == newName)
        return;
    if (!newName.isEmpty() && !IsValidIdent(newName))
        throw EComponentError(QStringLiteral("\"%1\" não é um nome de componente válido").arg(newName));
    if (FOwner)
        FOwner->ValidateRename(this, FName, newName);
    else
        ValidateRename(nullptr, FName, newName);
    ChangeName(newName);
}

void TComponent::ChangeName(const QString& newName)
{
    TNameIndex* index = FOwner ? FOwner->FNameIndex.get() : nullptr;
    // The old entry has to go while FName still holds the old name, because the index finds it by
    // that name.
    if (index)
        index->Drop(this);
    FName = newName;
    if (!index)
        return;
    index->Add(this);
    // Of two components of one name the index answers the first in the list,
    // and keeps only that one.
    if (index->Twins)
        FOwner->IndexNames();
}

void TComponent::ValidateRename(TComponent* component, const QString& curName, const QString& newName)
{
    // A rename that changes only the case would find the component itself, so it is let through. A
    // null component means there is no owner, and so no siblings to clash with.
    if (component && !SameText(curName, newName) && FindComponent(newName))
        throw EComponentError(QStringLiteral("Um componente com o nome %1 já existe").arg(newName));
}

TComponent* TComponent::GetComponent(int32_t index) const
{
    return ItemAt(FComponents, index);
}

int32_t TComponent::GetComponentIndex() const
{
    return FOwner ? IndexOf(FOwner->FComponents, this) : -1;
}

void TComponent::SetComponentIndex(int32_t value)
{
    const int32_t current = GetComponentIndex();
    if (current < 0)
        return;
    // Out-of-range values are clamped rather than refused: among five components, 9 becomes 4 and
    // -3 becomes 0. TCollectionItem::SetIndex raises an error instead.
    const int32_t target = std::clamp(value, 0, FOwner->GetComponentCount() - 1);
    if (target != current) {
        MoveItem(FOwner->FComponents, current, target);
        // Removals count here too, but additions do not: adding at the end shifts no existing
        // index.
        ++FOwner->FComponentListReshapes;
        // With twins the order decides which one the name finds, so a move can change the answer.
        // Without twins the index does not depend on order.
        if (FOwner->FNameIndex && FOwner->FNameIndex->Twins)
            FOwner->IndexNames();
    }
}

TComponent* TComponent::FindComponent(const QString& name) const
{
    // Unnamed components cannot be found, which also lets any number of them share one owner.
    if (name.isEmpty())
        return nullptr;
    if (FNameIndex)
        return FNameIndex->First.value(TSameTextKey{name}, nullptr);
    const auto found = std::find_if(FComponents.begin(), FComponents.end(),
                                    [&](const TComponent* c) { return SameText(c->FName, name); });
    return found == FComponents.end() ? nullptr : *found;
}

void TComponent::InsertComponent(TComponent* component)
{
    if (!component)
        throw EComponentError(QStringLiteral("TComponent.InsertComponent: componente nulo"));
    // The walk goes up through all the owners, so a component can be given neither to itself nor
    // to anything it owns, directly or further down. Such a ring would make the recursive walks
    // endless.
    for (const TComponent* owner = this; owner; owner = owner->FOwner)
        if (owner == component)
            throw EComponentError(QStringLiteral("TComponent.InsertComponent: um componente não pode ser "
                                                 "dono de si mesmo"));
    if (component->FOwner == this)
        return;
    // The name is checked before the component leaves its former owner, so a refusal leaves it
    // where it was.
    ValidateRename(component, QString(), component->FName);
    if (component->FOwner)
        component->FOwner->RemoveComponent(component);
    Insert(component);
    if (FComponentState.Contains(csDesigning))
        component->SetDesigning(true);
    // The component is already in the list, so it hears of its own arrival along with its
    // siblings.
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component)
{
    if (!component || component->FOwner != this)
        return;
    // The news goes out while the component is still listed and owned, so that listeners can still
    // see where it belongs.
    Notification(component, opRemove);
    Remove(component);
}

void TComponent::Insert(TComponent* component)
{
    FComponents.push_back(component);
    if (component->FIgnoresSiblings)
        ++FIgnoringSiblings;
    component->FOwner = this;
    // An existing index is extended, and a new one is built when the list reaches 32 entries.
    // Removals do not drop it at once: a list that shrinks to 20 keeps its index until IndexNames
    // next runs.
    if (FNameIndex)
        FNameIndex->Add(component);
    else if (FComponents.size() == NameIndexFrom)
        IndexNames();
}

void TComponent::Remove(TComponent* component)
{
    // The entry leaves the list before the index is rebuilt, or the rebuild would take it in
    // again. The count of ignoring components must fall with it, since Notification subtracts that
    // count from the list's size.
    EraseEntry(FComponents, component);
    if (component->FIgnoresSiblings)
        --FIgnoringSiblings;
    ++FComponentListReshapes;
    component->FOwner = nullptr;
    if (FNameIndex && FNameIndex->Twins)
        IndexNames();
    else if (FNameIndex)
        FNameIndex->Drop(component);
}

void TComponent::IndexNames()
{
    // Starting afresh also clears Twins, which Add sets again only if a name still stands twice.
    // Under 32 entries no index is left, and FindComponent goes back to walking the list.
    FNameIndex.reset();
    if (FComponents.size() < NameIndexFrom)
        return;
    auto index = std::make_unique<TNameIndex>();
    index->First.reserve(static_cast<qsizetype>(FComponents.size()));
    for (TComponent* component : FComponents)
        index->Add(component);
    FNameIndex = std::move(index);
}

void TComponent::DestroyComponents()
{
    // Every component is marked before the first one is freed, so a destructor that looks at a
    // sibling can tell that it is going too.
    for (TComponent* component : FComponents)
        component->Destroying();
    while (!FComponents.empty()) {
        TComponent* component = FComponents.back();
        // Taking the component out first clears its FOwner, so its destructor does not call back
        // into RemoveComponent and tell the siblings. The loop reads the list anew each time,
        // because a destructor may free other components as well.
        Remove(component);
        delete component;
    }
}

void TComponent::Destroying()
{
    // Owned components were marked along with this one, so a second call need not go down the
    // family again.
    if (FComponentState.Contains(csDestroying))
        return;
    FComponentState.Include(csDestroying);
    for (TComponent* component : FComponents)
        component->Destroying();
}

void TComponent::FreeNotification(TComponent* component)
{
    if (!component || component == this)
        return;
    // Components of one owner hear of each other through the owner.
    if (!FOwner || component->FOwner != FOwner) {
        // The link is stored before the other side is asked to store its own. That side calls back
        // here, finds the entry present and stops; in the other order the two would call each
        // other without end.
        if (IndexOf(FFreeNotifies, component) < 0) {
            FFreeNotifies.push_back(component);
            component->FreeNotification(this);
        }
    }
    FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* component)
{
    if (!component)
        return;
    // Links stand on both sides, so both are cleared. A pointer left on one side would later be
    // used to notify a freed component.
    RemoveNotification(component);
    component->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* component)
{
    EraseEntry(FFreeNotifies, component);
}

// Both sides of every link are cleared before the other side hears, so no
// link survives even when a Notification override skips the base class.
void TComponent::RemoveFreeNotifications()
{
    while (!FFreeNotifies.empty()) {
        TComponent* other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        other->RemoveNotification(this);
        other->Notification(this, opRemove);
    }
}

void TComponent::Notification(TComponent* component, TOperation operation)
{
    // A departing component loses its link with this one before anything else, even when no owned
    // component is listening.
    if (operation == opRemove && component)
        RemoveFreeNotification(component);
    // This count saves walking large families that do not listen. With 1000 ignoring components
    // and a newcomer that does not ignore yet, one is left hearing, and the shortcut below tells
    // it directly.
    const std::size_t hearing = FComponents.size() - FIgnoringSiblings;
    if (hearing == 0)
        return;
    // A component being made hears of itself before it can ignore its
    // siblings: when it is the only one that hears, it is told alone.
    if (hearing == 1 && component && !component->FIgnoresSiblings && FComponents.back() == component) {
        component->Notification(component, operation);
        return;
    }
    // A component may leave the list while it hears the news.
    std::size_t i = FComponents.size();
    while (i > 0) {
        --i;
        if (!FComponents[i]->FIgnoresSiblings)
            FComponents[i]->Notification(component, operation);
        // If the list shrank during the call, the position is pulled back inside it. At position 5
        // with only 3 entries left, i becomes 3 and the next one told is entry 2.
        i = std::min(i, FComponents.size());
    }
}

void TComponent::IgnoreSiblings()
{
    // The exchange makes a second call harmless, so the owner counts each component once. A
    // component without an owner is counted later, by Insert.
    if (std::exchange(FIgnoresSiblings, true))
        return;
    if (FOwner)
        ++FOwner->FIgnoringSiblings;
}

void TComponent::Loading()
{
    FComponentState.Include(csLoading);
}

void TComponent::Loaded()
{
    FComponentState.Exclude(csLoading);
}

void TComponent::Updating()
{
    FComponentState.Include(csUpdating);
}

void TComponent::Updated()
{
    FComponentState.Exclude(csUpdating);
}

void TComponent::SetDesigning(bool value, bool setChildren)
{
    if (value)
        FComponentState.Include(csDesigning);
    else
        FComponentState.Exclude(csDesigning);
    if (setChildren)
        for (TComponent* component : FComponents)
            component->SetDesigning(value, true);
}

bool TComponent::HasParent() const
{
    return false;
}

TComponent* TComponent::GetParentComponent() const
{
    return nullptr;
}

void TComponent::SetParentComponent(TComponent*) {}

void TComponent::GetChildren(const TGetChildProc& proc, TComponent* root)
{
    // Only the root lists its components, and only those without a parent component. Asked for
    // another root, it reports nothing.
    if (root != this)
        return;
    for (TComponent* component : FComponents)
        if (!component->GetParentComponent())
            proc(component);
}

TComponent* TComponent::GetChildOwner()
{
    return nullptr;
}

TComponent* TComponent::GetChildParent()
{
    return this;
}

bool TComponent::FreesReadChildren() const
{
    return false;
}

void TComponent::SetChildOrder(TComponent*, int32_t) {}

void TComponent::ReadState(TReader* reader)
{
    reader->ReadData(this);
}

void TComponent::WriteState(TWriter* writer)
{
    writer->WriteData(this);
}

namespace {

// The design position's halves, as unsigned 16-bit words.
int32_t DesignWord(int32_t info, int shift)
{
    // The shift is done unsigned, so a set top bit is not smeared over the result. From
    // 0x00640032, shift 0 gives 50 and shift 16 gives 100.
    return static_cast<int32_t>((static_cast<uint32_t>(info) >> shift) & 0xFFFFu);
}

int32_t WithDesignWord(int32_t info, int shift, int32_t value)
{
    // Only the chosen half changes: writing 10 at shift 0 turns 0x00640032 into 0x0064000A. A
    // value keeps its low 16 bits, so -1 is stored as 0xFFFF and DesignWord reads it back as
    // 65535.
    const uint32_t mask = 0xFFFFu << shift;
    const uint32_t word = (static_cast<uint32_t>(value) & 0xFFFFu) << shift;
    return static_cast<int32_t>((static_cast<uint32_t>(info) & ~mask) | word);
}

} // namespace

void TComponent::DefineProperties(TFiler* filer)
{
    // Each half is written only where it differs from the ancestor's, or from 0 without one. A
    // component moved only downwards therefore stores Top and not Left.
    const auto* ancestor = dynamic_cast<const TComponent*>(filer->GetAncestor());
    const int32_t ancestorInfo = ancestor ? ancestor->FDesignInfo : 0;
    const struct {
        const char* Name;
        int Shift;
    } halves[] = {{"Left", 0}, {"Top", 16}};
    for (const auto& half : halves) {
        const int shift = half.Shift;
        filer->DefineProperty(
            QString::fromLatin1(half.Name),
            [this, shift](TReader* reader) {
                FDesignInfo = WithDesignWord(FDesignInfo, shift, reader->ReadInteger());
            },
            [this, shift](TWriter* writer) { writer->WriteInteger(DesignWord(FDesignInfo, shift)); },
            DesignWord(FDesignInfo, shift) != DesignWord(ancestorInfo, shift));
    }
}

TComponent* CreateComponent(TComponentClass cls, TComponent* owner)
{
    // The class is checked before anything is built: it must descend from TComponent and offer a
    // constructor that takes an owner. The static_cast below relies on the first of these.
    if (!cls || !cls->InheritsFrom(TComponent::ClassInfo()) || !cls->CanConstruct(typeid(TComponent*)))
        throw EComponentError(QStringLiteral("Não é possível criar um componente da classe %1")
                                  .arg(cls ? cls->ClassName() : QStringLiteral("nil")));
    return static_cast<TComponent*>(cls->ConstructWith(typeid(TComponent*), owner));
}

std::unique_ptr<TObject> CreateObject(TClass cls)
{
    if (!cls)
        throw EInvalidOperation(QStringLiteral("CreateObject: classe nula"));
    return std::unique_ptr<TObject>(cls->ConstructWith(typeid(void), nullptr));
}

// ---------------------------------------------------------------------------
// TCollection

VELMIRA_CLASS_INFO(TCollection, table) {}

TCollection::TCollection(TCollectionItemClass itemClass) : FItemClass(itemClass)
{
    // Add casts whatever this class constructs to TCollectionItem without a check, so a wrong
    // class must be refused here.
    if (!itemClass || !itemClass->InheritsFrom(TCollectionItem::ClassInfo()))
        throw EArgumentException(QStringLiteral("TCollection.Create: %1 não é uma classe de item")
                                     .arg(itemClass ? itemClass->ClassName() : QStringLiteral("nil")));
}

TCollection::~TCollection()
{
    // No Update calls while the collection goes away.
    FUpdateCount = 1;
    // Clear raises the count to 2 and brings it back to 1, so it never reaches 0 and Update stays
    // silent.
    Clear();
}

TCollectionItem* TCollection::GetItem(int32_t index) const
{
    return ItemAt(FItems, index);
}

void TCollection::SetItem(int32_t index, TCollectionItem* value)
{
    // The contents are copied into the item already there; the item keeps its identity, its ID and
    // its place.
    GetItem(index)->Assign(value);
}

TCollectionItem* TCollection::Add()
{
    // The item's constructor enters it in the list through InsertItem, so nothing is added here.
    // The collection owns the result, and callers must not keep it past a Clear.
    return static_cast<TCollectionItem*>(FItemClass->ConstructWith(typeid(TCollection*), this));
}

TCollectionItem* TCollection::Insert(int32_t index)
{
    // An index equal to the count is allowed and appends. With three items, Insert(1) adds the new
    // one at 3 and then moves it to 1, which outside an update block calls Update twice.
    if (index < 0 || index > GetCount())
        RaiseListIndex(index);
    TCollectionItem* item = Add();
    item->SetIndex(index);
    return item;
}

void TCollection::Delete(int32_t index)
{
    // The item's destructor takes it out of the list, so no separate removal is needed.
    delete GetItem(index);
}

void TCollection::Clear()
{
    if (FItems.empty())
        return;
    BeginUpdate();
    // Each destructor removes its own entry, which is what ends this loop. The update block turns
    // all the removals into one Update, and an already empty collection reports none.
    while (!FItems.empty())
        delete FItems.back();
    EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int32_t id) const
{
    const auto found = std::find_if(FItems.begin(), FItems.end(),
                                    [id](const TCollectionItem* item) { return item->GetID() == id; });
    return found == FItems.end() ? nullptr : *found;
}

void TCollection::BeginUpdate()
{
    ++FUpdateCount;
}

void TCollection::EndUpdate()
{
    // Blocks nest, and only the outermost end reports. Update follows even if nothing changed
    // within the block, and a surplus call reports without taking the count below zero.
    if (FUpdateCount > 0)
        --FUpdateCount;
    Changed();
}

void TCollection::Changed()
{
    if (FUpdateCount == 0)
        Update(nullptr);
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Assign(TPersistent* source)
{
    auto* other = dynamic_cast<TCollection*>(source);
    if (!other) {
        inherited::Assign(source);
        return;
    }
    // The whole copy shows up as one change. The catch keeps the count balanced when an item
    // refuses its source; otherwise the collection would never report again.
    BeginUpdate();
    try {
        Clear();
        for (TCollectionItem* item : other->FItems)
            Add()->Assign(item);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

QString TCollection::GetNamePath() const
{
    const TPersistent* owner = GetOwner();
    const QString ownerPath = owner ? owner->GetNamePath() : QString();
    // PropName uses the owner without checking for null, so it is asked only once a path has
    // proved there is one. An owner path of Grid1 and a property Columns give Grid1.Columns, and
    // the item at index 2 adds [2].
    const QString propName = ownerPath.isEmpty() ? QString() : PropName();
    return propName.isEmpty() ? ClassName() : ownerPath + QLatin1Char('.') + propName;
}

QString TCollection::PropName() const
{
    TPersistent* owner = GetOwner();
    // The collection does not know which property holds it, so it looks through the owner's
    // class-typed properties for the one that returns this very object.
    for (const TPropInfo* prop : GetPropList(owner->ClassType()))
        if (prop->Kind == tkClass && GetObjectProp(owner, prop) == this)
            return prop->Name;
    return {};
}

void TCollection::InsertItem(TCollectionItem* item)
{
    FItems.push_back(item);
    item->FCollection = this;
    // IDs come from a counter that neither removal nor Clear resets, so an ID is not handed out
    // again when its item goes. An item moved to another collection gets a new ID there.
    item->FID = FNextID++;
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* item)
{
    EraseEntry(FItems, item);
    item->FCollection = nullptr;
    // By now the item is out of the list and has no collection, so Update sees only what remains.
    Changed();
}

// ---------------------------------------------------------------------------
// TCollectionItem

VELMIRA_CLASS_INFO(TCollectionItem, table) {}

// The class check of SetCollection cannot run here: the object is not yet of
// its final class while this constructor runs.
TCollectionItem::TCollectionItem(TCollection* collection)
{
    if (collection)
        collection->InsertItem(this);
}

TCollectionItem::~TCollectionItem()
{
    // Leaving the collection here lets an item be deleted directly, without going through Delete.
    SetCollection(nullptr);
}

TCollection* TCollectionItem::GetOwner() const
{
    return FCollection;
}

QString TCollectionItem::GetNamePath() const
{
    if (!FCollection)
        return ClassName();
    return QStringLiteral("%1[%2]").arg(FCollection->GetNamePath()).arg(GetIndex());
}

void TCollectionItem::SetCollection(TCollection* value)
{
    if (value == FCollection)
        return;
    // The check comes before the item leaves its present collection, so a refused move changes
    // nothing.
    if (value && !InheritsFrom(value->FItemClass))
        throw EListError(QStringLiteral("Valor de propriedade inválido"));
    if (FCollection)
        FCollection->RemoveItem(this);
    if (value)
        value->InsertItem(this);
}

int32_t TCollectionItem::GetIndex() const
{
    return FCollection ? IndexOf(FCollection->FItems, this) : -1;
}

void TCollectionItem::SetIndex(int32_t value)
{
    const int32_t current = GetIndex();
    // An item without a collection ignores the call, and one already in place reports no change.
    if (current < 0 || current == value)
        return;
    if (value < 0 || value >= FCollection->GetCount())
        RaiseListIndex(value);
    MoveItem(FCollection->FItems, current, value);
    Changed(true);
}

QString TCollectionItem::GetDisplayName() const
{
    return ClassName();
}

void TCollectionItem::SetDisplayName(const QString&)
{
    Changed(false);
}

void TCollectionItem::Changed(bool allItems)
{
    // A null argument tells Update that the collection as a whole changed, such as its order;
    // otherwise it gets the one item. Inside an update block nothing is sent, and EndUpdate later
    // reports the whole.
    if (FCollection && FCollection->FUpdateCount == 0)
        FCollection->Update(allItems ? nullptr : this);
}

// ---------------------------------------------------------------------------
// TOwnedCollection

VELMIRA_CLASS_INFO(TOwnedCollection, table) {}

TOwnedCollection::TOwnedCollection(TPersistent* owner, TCollectionItemClass itemClass)
    : TCollection(itemClass), FOwner(owner)
{
}

TPersistent* TOwnedCollection::GetOwner() const
{
    return FOwner;
}

// ---------------------------------------------------------------------------
// TStrings

VELMIRA_CLASS_INFO(TStrings, table) {}

namespace {

// Objects never stream, so only the lines tell two lists apart.
bool SameLines(const TStringList& a, const TStringList& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (int i = 0; i < a.GetCount(); ++i)
        if (a.GetStrings(i) != b.GetStrings(i))
            return false;
    return true;
}

} // namespace

void TStrings::Assign(TPersistent* source)
{
    if (auto* strings = dynamic_cast<TStrings*>(source))
        Assign(static_cast<const TStringList&>(*strings));
    else
        inherited::Assign(source);
}

void TStrings::Assign(const TStringList& source)
{
    // Without this check, assigning a list to itself would clear the lines before they were read.
    if (&source == this)
        return;
    BeginUpdate();
    try {
        Clear();
        for (int i = 0; i < source.GetCount(); ++i)
            AddObject(source.GetStrings(i), source.GetObjects(i));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::DefineProperties(TFiler* filer)
{
    inherited::DefineProperties(filer);
    const auto* ancestor = dynamic_cast<const TStrings*>(filer->GetAncestor());
    // With an ancestor the lines are written whenever they differ, even when this list is empty,
    // so that clearing inherited lines is kept. Without one, an empty list writes nothing.
    filer->DefineProperty(
        QStringLiteral("Strings"), [this](TReader* reader) { ReadData(reader); },
        [this](TWriter* writer) { WriteData(writer); },
        ancestor ? !SameLines(*this, *ancestor) : GetCount() > 0);
}

// The whole list is read before the lines change, so a corrupt stream leaves
// them as they were.
void TStrings::ReadData(TReader* reader)
{
    TStringList lines;
    reader->ReadListBegin();
    while (!reader->EndOfList())
        lines.Add(reader->ReadString());
    reader->ReadListEnd();
    Assign(lines);
}

void TStrings::WriteData(TWriter* writer)
{
    writer->WriteListBegin();
    for (int i = 0; i < GetCount(); ++i)
        writer->WriteString(GetStrings(i));
    writer->WriteListEnd();
}

// ---------------------------------------------------------------------------
// Class registry

namespace {

// Names are stored in lower case, so lookups ignore case and two classes that differ only in case
// clash. One lock guards each operation, since threads may register and search at the same time.
class TClassRegistry {
public:
    void Register(TClass cls)
    {
        std::lock_guard lock(FLock);
        // Ancestors are registered along with the class, up to and including TPersistent. The walk
        // stops early at a class already known, so registering twice does no harm, while another
        // class under the same name is an error.
        for (; cls; cls = cls->ClassParent()) {
            const TClass known = FClasses.value(LowerCase(cls->ClassName()), nullptr);
            if (known == cls)
                return;
            if (known)
                throw EFilerError(QStringLiteral("Uma classe chamada %1 já existe").arg(cls->ClassName()));
            FClasses.insert(LowerCase(cls->ClassName()), cls);
            if (cls == TPersistent::ClassInfo())
                return;
        }
    }
    void Unregister(TClass cls)
    {
        std::lock_guard lock(FLock);
        const QString key = LowerCase(cls->ClassName());
        // Only this class is removed, not the ancestors that came in with it, and an entry of the
        // same name for another class is left alone.
        if (FClasses.value(key, nullptr) == cls)
            FClasses.remove(key);
    }
    TClass Find(const QString& className)
    {
        std::lock_guard lock(FLock);
        return FClasses.value(LowerCase(className), nullptr);
    }

private:
    std::mutex FLock;
    QHash<QString, TClass> FClasses;
};

TClassRegistry& ClassRegistry()
{
    // The registry is built on first use, so classes can register during static initialization,
    // whatever order the program's units start in.
    static TClassRegistry registry;
    return registry;
}

TClass RequirePersistentClass(TClass cls, const char* routine)
{
    // Register climbs until it meets TPersistent, so a class outside that family is turned away
    // here. The routine's name goes into the message to show which call was refused.
    if (!cls || !cls->InheritsFrom(TPersistent::ClassInfo()))
        throw EArgumentException(
            QStringLiteral("%1: %2 não descende de TPersistent")
                .arg(QLatin1String(routine), cls ? cls->ClassName() : QStringLiteral("nil")));
    return cls;
}

} // namespace

void RegisterClass(TPersistentClass cls)
{
    ClassRegistry().Register(RequirePersistentClass(cls, "RegisterClass"));
}

void RegisterClasses(std::initializer_list<TPersistentClass> classes)
{
    for (TPersistentClass cls : classes)
        RegisterClass(cls);
}

void UnRegisterClass(TPersistentClass cls)
{
    ClassRegistry().Unregister(RequirePersistentClass(cls, "UnRegisterClass"));
}

TPersistentClass FindClass(const QString& className)
{
    // An unknown name raises EClassNotFound here, while GetClass answers null and leaves the
    // decision to its caller.
    const TClass cls = GetClass(className);
    if (!cls)
        throw EClassNotFound(QStringLiteral("Classe %1 não encontrada").arg(className));
    return cls;
}

TPersistentClass GetClass(const QString& className)
{
    return ClassRegistry().Find(className);
}

namespace {

// Scripts and the streaming find the string list by name from the start.
[[maybe_unused]] const bool StringsRegistered = (RegisterClass(TStrings::ClassInfo()), true);

} // namespace
