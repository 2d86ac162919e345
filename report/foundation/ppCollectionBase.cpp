/*
 * Implements the storage and bookkeeping behind the typed lists. Object lists pass the items they
 * delete or clear through one place that frees them if the list owns them. Component lists
 * register with their components through a helper component, so that a freed component leaves the
 * list by itself. The indexed collection maps keys to positions in a hash table, marks it stale
 * after changes other than an indexed append, and rebuilds it at the next look-up.
 */
#include "report/foundation/ppCollectionBase.h"

#include <bit>

void ppListIndexError(int32_t aIndex)
{
    throw EListError(QStringLiteral("Índice da lista fora dos limites (%1)").arg(aIndex));
}

// ---------------------------------------------------------------------------
// TppObjectList

TppObjectList::~TppObjectList()
{
    // The base list would only drop the pointers. Clear is not virtual, so a call through TppList
    // would not free owned items either.
    Clear();
}

void TppObjectList::Drop(TObject* aItem) const
{
    if (FOwnsObjects)
        delete aItem;
}

void TppObjectList::Delete(int32_t aIndex)
{
    // The item leaves the list before it is freed, so its destructor no longer finds it there. A
    // bad index raises before anything is freed.
    Drop(Extract(aIndex));
}

int32_t TppObjectList::Remove(TObject* aItem)
{
    const int32_t index = IndexOf(aItem);
    if (index >= 0)
        Delete(index);
    return index;
}

void TppObjectList::Clear()
{
    // An item's destructor may look at the list; it sees the items still to go.
    while (!FItems.empty()) {
        TObject* item = FItems.back();
        FItems.pop_back();
        Drop(item);
    }
}

// ---------------------------------------------------------------------------
// TppCollectionBase

VELMIRA_CLASS_INFO(TppCollectionBase, table) {}

void TppCollectionBase::Clear()
{
    FInnerList.Clear();
}

// ---------------------------------------------------------------------------
// TppComponentList

// Hears of the death of the listed components for the list.
class TppComponentListNexus : public TComponent {
    VELMIRA_CLASS(TppComponentListNexus, TComponent)

public:
    explicit TppComponentListNexus(TppComponentList& aList) : TComponent(nullptr), FList(aList) {}

protected:
    void Notification(TComponent* aComponent, TOperation aOperation) override
    {
        inherited::Notification(aComponent, aOperation);
        if (aOperation == opRemove)
            FList.ComponentFreed(aComponent);
    }

private:
    TppComponentList& FList;
};

VELMIRA_CLASS_INFO(TppComponentListNexus, table) {}

TppComponentList::TppComponentList() : FNexus(std::make_unique<TppComponentListNexus>(*this)) {}

TppComponentList::~TppComponentList() = default;

int32_t TppComponentList::Add(TComponent* aComponent)
{
    Insert(GetCount(), aComponent);
    return GetCount() - 1;
}

void TppComponentList::Insert(int32_t aIndex, TComponent* aComponent)
{
    // Comes first, because a bad index raises here and then no notification has been asked for. A
    // null component is listed too, but has nothing to register.
    FItems.Insert(aIndex, aComponent);
    if (aComponent)
        FNexus->FreeNotification(aComponent);
}

void TppComponentList::Delete(int32_t aIndex)
{
    Forget(FItems.Extract(aIndex));
}

int32_t TppComponentList::Remove(TComponent* aComponent)
{
    const int32_t index = IndexOf(aComponent);
    if (index >= 0)
        Delete(index);
    return index;
}

void TppComponentList::Clear()
{
    // Goes through Delete so that each component is also unregistered from the nexus.
    while (GetCount() > 0)
        Delete(GetCount() - 1);
}

void TppComponentList::Forget(TComponent* aComponent)
{
    // A component may be listed more than once and stays registered until its last occurrence
    // goes. With A, B, A, Delete(0) leaves A at index 1 and keeps the notification; a following
    // Delete(1) ends it.
    if (aComponent && IndexOf(aComponent) < 0)
        FNexus->RemoveFreeNotification(aComponent);
}

void TppComponentList::ComponentFreed(TComponent* aComponent)
{
    // Takes out each occurrence directly rather than through Delete, so nothing is unregistered on
    // a component that is already being freed.
    for (int32_t index = IndexOf(aComponent); index >= 0; index = IndexOf(aComponent))
        FItems.Extract(index);
}

VELMIRA_CLASS_INFO(TppComponentCollectionBase, table) {}

void TppComponentCollectionBase::Clear()
{
    FInnerList.Clear();
}

// ---------------------------------------------------------------------------
// TppHashTable

TppHashTable::TppHashTable(int32_t aBucketCount)
    : FBuckets(static_cast<std::size_t>(std::max(aBucketCount, 1)))
{
}

uint32_t TppHashTable::Hash(const QString& aKey)
{
    // The order of the characters counts: "AB" gives 65, then 65 * 4 ^ 66 = 326, while "BA" gives
    // 329. With 256 buckets these land in 70 and 73.
    uint32_t hash = 0;
    for (QChar c : aKey)
        hash = std::rotl(hash, 2) ^ c.unicode();
    return hash;
}

void TppHashTable::Add(const QString& aKey, int32_t aValue)
{
    FBuckets[Hash(aKey) % FBuckets.size()].push_back({aKey, aValue});
}

int32_t TppHashTable::ValueOf(const QString& aKey) const
{
    // The newest entry of a chain comes first.
    const std::vector<TEntry>& chain = FBuckets[Hash(aKey) % FBuckets.size()];
    for (auto entry = chain.rbegin(); entry != chain.rend(); ++entry)
        if (entry->Key == aKey)
            return entry->Value;
    return -1;
}

void TppHashTable::Clear()
{
    for (std::vector<TEntry>& chain : FBuckets)
        chain.clear();
}

// ---------------------------------------------------------------------------
// TppIndexedCollectionBase

namespace {

constexpr int32_t DefaultBucketCount = 256;

} // namespace

VELMIRA_CLASS_INFO(TppIndexedCollectionBase, table) {}

TppIndexedCollectionBase::TppIndexedCollectionBase()
    : FIndex(std::make_unique<TppHashTable>(DefaultBucketCount))
{
}

void TppIndexedCollectionBase::Clear()
{
    FIndex->Clear();
    FIndexValid = false;
    inherited::Clear();
}

void TppIndexedCollectionBase::InnerAdd(TObject* aItem)
{
    FInnerList.Add(aItem);
    FIndexValid = false;
}

void TppIndexedCollectionBase::AppendIndexed(TObject* aItem)
{
    FInnerList.Add(aItem);
    // The new item is last, so no stored position shifts. A stale index is left alone, since the
    // next look-up rebuilds it from the whole list.
    if (FIndexValid)
        FIndex->Add(GetItemKey(aItem), GetCount() - 1);
}

void TppIndexedCollectionBase::InsertObject(int32_t aIndex, TObject* aItem)
{
    FInnerList.Insert(aIndex, aItem);
    FIndexValid = false;
}

void TppIndexedCollectionBase::InnerRemove(TObject* aItem)
{
    FInnerList.Remove(aItem);
    FIndexValid = false;
}

void TppIndexedCollectionBase::SetCaseSensitive(bool aValue)
{
    FCaseSensitive = aValue;
}

void TppIndexedCollectionBase::RebuildIndex()
{
    const int32_t count = GetCount();
    // One bucket per item keeps the chains short; the table is replaced rather than refilled
    // because its bucket count is fixed.
    FIndex = std::make_unique<TppHashTable>(count > 0 ? count : DefaultBucketCount);
    for (int32_t i = 0; i < count; ++i)
        FIndex->Add(GetItemKey(FInnerList.GetItem(i)), i);
    FIndexValid = true;
}

int32_t TppIndexedCollectionBase::IndexOfKey(const QString& aKey)
{
    if (!FIndexValid)
        RebuildIndex();
    return FIndex->ValueOf(aKey);
}

TObject* TppIndexedCollectionBase::FindItem(const QString& aKey)
{
    const int32_t index = IndexOfKey(aKey);
    return index < 0 ? nullptr : FInnerList.GetItem(index);
}

void TppIndexedCollectionBase::BeginUpdate()
{
    ++FUpdateState;
}

void TppIndexedCollectionBase::EndUpdate()
{
    if (FUpdateState <= 0)
        return;
    // Of two nested updates the first EndUpdate takes the counter from 2 to 1 and rebuilds
    // nothing; the second reaches 0 and rebuilds even if the index is valid. Look-ups in between
    // do not wait for it.
    if (--FUpdateState == 0)
        RebuildIndex();
}

// ---------------------------------------------------------------------------
// TppIntegerCollection

VELMIRA_CLASS_INFO(TppIntegerCollection, table) {}

void TppIntegerCollection::Clear()
{
    FInnerList.Clear();
}

void TppIntegerCollection::SetItem(int32_t aIndex, int32_t aValue)
{
    if (aIndex < GetCount())
        FInnerList.SetItem(aIndex, aValue);
    else
        Add(aValue);
}

// ---------------------------------------------------------------------------
// TppClassCollectionBase

VELMIRA_CLASS_INFO(TppClassCollectionBase, table) {}

bool TppClassCollectionBase::IsValidClass(TClass aClass) const
{
    // Without a base type even null passes; with one, null is refused.
    return !FValidClassType || (aClass && aClass->InheritsFrom(FValidClassType));
}

void TppClassCollectionBase::Add(TClass aClass)
{
    if (IsValidClass(aClass))
        FInnerList.Add(aClass);
}

void TppClassCollectionBase::Clear()
{
    FInnerList.Clear();
}

int32_t TppClassCollectionBase::IndexOf(TClass aClass) const
{
    return FInnerList.IndexOf(aClass);
}

void TppClassCollectionBase::Remove(TClass aClass)
{
    if (!IsValidClass(aClass))
        return;
    const int32_t index = IndexOf(aClass);
    if (index >= 0)
        FInnerList.Extract(index);
}
