#pragma once
// The bases of the reporting library's typed lists: a plain object
// collection, a component collection, a collection with a name index, a
// collection of integers, a list of classes restricted to a base class (the
// plug-in registries) and a thread-safe dictionary from names to classes.
// None of them frees its items unless a descendant switches ownership on.

#include "platform/core/Classes.h"
#include "platform/rtl/Threads.h"
#include "report/foundation/ppUtils.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Raises EListError for an index outside a list.
[[noreturn]] void ppListIndexError(int32_t aIndex);

// An ordered list whose indexes are checked as the platform's lists check
// them: an index outside the list raises EListError.
template <class T> class TppList {
public:
    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
    const T& GetItem(int32_t aIndex) const { return FItems[Checked(aIndex, GetCount())]; }
    void SetItem(int32_t aIndex, T aValue) { FItems[Checked(aIndex, GetCount())] = std::move(aValue); }
    int32_t Add(T aValue)
    {
        FItems.push_back(std::move(aValue));
        return GetCount() - 1;
    }
    // At 0..Count.
    void Insert(int32_t aIndex, T aValue)
    {
        FItems.insert(FItems.begin() + Checked(aIndex, GetCount() + 1), std::move(aValue));
    }
    // Takes the item out of the list and gives it back.
    T Extract(int32_t aIndex)
    {
        const auto at = FItems.begin() + Checked(aIndex, GetCount());
        T value = std::move(*at);
        FItems.erase(at);
        return value;
    }
    int32_t IndexOf(const T& aValue) const
    {
        const auto found = std::find(FItems.begin(), FItems.end(), aValue);
        return found == FItems.end() ? -1 : static_cast<int32_t>(found - FItems.begin());
    }
    void Move(int32_t aCurIndex, int32_t aNewIndex)
    {
        if (aCurIndex == aNewIndex)
            return;
        Checked(aNewIndex, GetCount());
        Insert(aNewIndex, Extract(aCurIndex));
    }
    void Clear() { FItems.clear(); }
    const std::vector<T>& Items() const { return FItems; }

protected:
    static std::size_t Checked(int32_t aIndex, int32_t aLimit)
    {
        if (aIndex < 0 || aIndex >= aLimit)
            ppListIndexError(aIndex);
        return static_cast<std::size_t>(aIndex);
    }

    std::vector<T> FItems;
};

// A list of objects that frees the objects it drops when it owns them.
class TppObjectList : public TppList<TObject*> {
public:
    explicit TppObjectList(bool aOwnsObjects = false) : FOwnsObjects(aOwnsObjects) {}
    ~TppObjectList();
    TppObjectList(const TppObjectList&) = delete;
    TppObjectList& operator=(const TppObjectList&) = delete;

    bool GetOwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool aValue) { FOwnsObjects = aValue; }

    void Delete(int32_t aIndex);
    // Drops the first occurrence; its former index, or -1.
    int32_t Remove(TObject* aItem);
    void Clear();

private:
    void Drop(TObject* aItem) const;

    bool FOwnsObjects;
};

class TppCollectionBase : public TObject {
    VELMIRA_CLASS(TppCollectionBase, TObject)

public:
    TppCollectionBase() = default;

    int32_t GetCount() const { return FInnerList.GetCount(); }
    // Frees the items only when the list owns them.
    virtual void Clear();

protected:
    TppObjectList FInnerList;
};

class TppComponentListNexus;

// A list of components that drops each component when it is freed.
class TppComponentList {
public:
    TppComponentList();
    ~TppComponentList();
    TppComponentList(const TppComponentList&) = delete;
    TppComponentList& operator=(const TppComponentList&) = delete;

    int32_t GetCount() const { return FItems.GetCount(); }
    TComponent* GetItem(int32_t aIndex) const { return FItems.GetItem(aIndex); }
    int32_t Add(TComponent* aComponent);
    void Insert(int32_t aIndex, TComponent* aComponent);
    void Delete(int32_t aIndex);
    int32_t Remove(TComponent* aComponent);
    int32_t IndexOf(TComponent* aComponent) const { return FItems.IndexOf(aComponent); }
    void Clear();

private:
    friend class TppComponentListNexus;
    void ComponentFreed(TComponent* aComponent);
    void Forget(TComponent* aComponent);

    TppList<TComponent*> FItems;
    std::unique_ptr<TppComponentListNexus> FNexus;
};

class TppComponentCollectionBase : public TObject {
    VELMIRA_CLASS(TppComponentCollectionBase, TObject)

public:
    TppComponentCollectionBase() = default;

    int32_t GetCount() const { return FInnerList.GetCount(); }
    virtual void Clear();

protected:
    TppComponentList FInnerList;
};

// A chained hash table from texts (compared exactly) to integers with a fixed
// number of buckets. A key added twice finds the later value.
class TppHashTable {
public:
    explicit TppHashTable(int32_t aBucketCount);

    void Add(const QString& aKey, int32_t aValue);
    // -1 when absent.
    int32_t ValueOf(const QString& aKey) const;
    void Clear();
    int32_t GetBucketCount() const { return static_cast<int32_t>(FBuckets.size()); }

    // Rotate left by 2 and XOR each UTF-16 code unit.
    static uint32_t Hash(const QString& aKey);

private:
    struct TEntry {
        QString Key;
        int32_t Value;
    };
    std::vector<std::vector<TEntry>> FBuckets;
};

// A collection with an index from each item's key to its position. The
// index is rebuilt by the next look-up after a change, or at once by the
// outermost EndUpdate.
class TppIndexedCollectionBase : public TppCollectionBase {
    VELMIRA_CLASS(TppIndexedCollectionBase, TppCollectionBase)

public:
    TppIndexedCollectionBase();

    void Clear() override;
    // The item at the key's position; null when absent.
    virtual TObject* FindItem(const QString& aKey);
    // -1 when absent.
    int32_t IndexOfKey(const QString& aKey);

    void BeginUpdate();
    // Does nothing without a matching BeginUpdate.
    void EndUpdate();

    bool GetCaseSensitive() const { return FCaseSensitive; }
    virtual void SetCaseSensitive(bool aValue);

protected:
    virtual QString GetItemKey(TObject* aItem) const = 0;
    virtual void InnerAdd(TObject* aItem);
    virtual void InnerRemove(TObject* aItem);
    virtual void RebuildIndex();
    void InsertObject(int32_t aIndex, TObject* aItem);
    // After a change of an item's key: the next look-up rebuilds the index.
    void InvalidateIndex() { FIndexValid = false; }
    bool IsIndexValid() const { return FIndexValid; }
    // Appends an item that already has its key: a valid index takes it in
    // place, so that look-ups between additions do not each rebuild it.
    void AppendIndexed(TObject* aItem);

private:
    bool FCaseSensitive = false;
    std::unique_ptr<TppHashTable> FIndex;
    bool FIndexValid = false;
    int32_t FUpdateState = 0;
};

// Integers kept in order. The list holds values, not objects, so it keeps
// its own storage beside the object collections.
class TppIntegerCollection : public TObject {
    VELMIRA_CLASS(TppIntegerCollection, TObject)

public:
    TppIntegerCollection() = default;

    int32_t GetCount() const { return FInnerList.GetCount(); }
    virtual void Clear();
    int32_t Add(int32_t aValue) { return FInnerList.Add(aValue); }
    void Insert(int32_t aIndex, int32_t aValue) { FInnerList.Insert(aIndex, aValue); }
    void Delete(int32_t aIndex) { FInnerList.Extract(aIndex); }
    int32_t GetItem(int32_t aIndex) const { return FInnerList.GetItem(aIndex); }
    // Replaces the value below Count, appends it otherwise.
    void SetItem(int32_t aIndex, int32_t aValue);

private:
    TppList<int32_t> FInnerList;
};

// Classes restricted to descendants of a base class (none: any class).
class TppClassCollectionBase : public TObject {
    VELMIRA_CLASS(TppClassCollectionBase, TObject)

public:
    TppClassCollectionBase() = default;

    virtual bool IsValidClass(TClass aClass) const;
    // A class that is not valid is ignored; duplicates are kept.
    virtual void Add(TClass aClass);
    virtual void Clear();
    virtual int32_t IndexOf(TClass aClass) const;
    virtual void Remove(TClass aClass);
    int32_t GetCount() const { return FInnerList.GetCount(); }

protected:
    TClass FValidClassType = nullptr;
    TppList<TClass> FInnerList;
};

// A thread-safe dictionary from names (looked up ignoring case) to class
// references, in entry order. The adapter registry keeps its adapters, which
// stand in for their own classes, in one of these; hence the value type.
template <class TValue> class TppClassDictionaryOf {
public:
    using TValueArray = std::shared_ptr<const std::vector<TValue>>;

    // Appends without checking for the key (callers ask ContainsKey first).
    void Add(const QString& aKey, TValue aValue)
    {
        TCriticalSectionGuard guard(FLock);
        FInnerList.push_back({aKey, aValue});
        FValueArray.reset();
    }
    // Deletes the first entry of the key, when present.
    void Remove(const QString& aKey)
    {
        TCriticalSectionGuard guard(FLock);
        const int32_t index = IndexOfKey(aKey);
        if (index < 0)
            return;
        FInnerList.erase(FInnerList.begin() + index);
        FValueArray.reset();
    }
    void Clear()
    {
        TCriticalSectionGuard guard(FLock);
        FInnerList.clear();
        FValueArray.reset();
    }
    bool ContainsKey(const QString& aKey)
    {
        TCriticalSectionGuard guard(FLock);
        return IndexOfKey(aKey) >= 0;
    }
    int32_t GetCount()
    {
        TCriticalSectionGuard guard(FLock);
        return static_cast<int32_t>(FInnerList.size());
    }
    // EListError for an index outside the dictionary.
    QString GetKeys(int32_t aIndex)
    {
        TCriticalSectionGuard guard(FLock);
        if (aIndex < 0 || aIndex >= static_cast<int32_t>(FInnerList.size()))
            ppListIndexError(aIndex);
        return FInnerList[static_cast<std::size_t>(aIndex)].Key;
    }
    // True when the key has a value; an entry without one counts as absent.
    bool TryGetValue(const QString& aKey, TValue& aValue)
    {
        TCriticalSectionGuard guard(FLock);
        const int32_t index = IndexOfKey(aKey);
        aValue = index < 0 ? TValue{} : FInnerList[static_cast<std::size_t>(index)].Value;
        return aValue != TValue{};
    }
    TValue GetItems(const QString& aKey)
    {
        TValue value{};
        TryGetValue(aKey, value);
        return value;
    }
    // Every value in entry order: a snapshot that later changes leave alone.
    TValueArray GetValueArray()
    {
        TCriticalSectionGuard guard(FLock);
        if (!FValueArray) {
            std::vector<TValue> values;
            values.reserve(static_cast<std::size_t>(GetCount()));
            for (const TEntry& entry : FInnerList)
                values.push_back(entry.Value);
            FValueArray = std::make_shared<const std::vector<TValue>>(std::move(values));
        }
        return FValueArray;
    }

private:
    struct TEntry {
        QString Key;
        TValue Value;
    };

    int32_t IndexOfKey(const QString& aKey) const;

    std::vector<TEntry> FInnerList;
    TCriticalSection FLock;
    TValueArray FValueArray;
};

template <class TValue> int32_t TppClassDictionaryOf<TValue>::IndexOfKey(const QString& aKey) const
{
    for (std::size_t i = 0; i < FInnerList.size(); ++i)
        if (ppSameText(FInnerList[i].Key, aKey))
            return static_cast<int32_t>(i);
    return -1;
}

using TppClassDictionary = TppClassDictionaryOf<TClass>;
