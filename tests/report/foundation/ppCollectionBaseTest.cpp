/*
 * Checks the report foundation's collections by driving each through a short sequence of changes
 * and comparing counts, positions and look-ups after every few steps. The keyed tests go through a
 * small subclass that forwards to the inner add, insert and remove calls and counts index
 * rebuilds, so a test can see when the index is renewed as well as what it answers. The ownership
 * tests count destructor calls through a shared integer, which tells a list that frees its items
 * from one that only refers to them.
 */
#include "report/foundation/ppCollectionBase.h"

#include "FoundationTestClasses.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// An item with a key, counting its deaths.
class TKeyed : public TObject {
    VELMIRA_CLASS(TKeyed, TObject)

public:
    // The counter is optional. When given, it must outlive the item, because the destructor writes
    // through the pointer.
    explicit TKeyed(QString aKey, int* aDeaths = nullptr) : FKey(std::move(aKey)), FDeaths(aDeaths) {}
    ~TKeyed() override
    {
        if (FDeaths)
            ++*FDeaths;
    }
    QString FKey;

private:
    int* FDeaths;
};

VELMIRA_CLASS_INFO(TKeyed, table) {}

class TKeyedCollection : public TppIndexedCollectionBase {
    VELMIRA_CLASS(TKeyedCollection, TppIndexedCollectionBase)

public:
    TKeyedCollection() = default;

    void Add(TObject* aItem) { InnerAdd(aItem); }
    void Insert(int32_t aIndex, TObject* aItem) { InsertObject(aIndex, aItem); }
    void Remove(TObject* aItem) { InnerRemove(aItem); }
    int32_t FRebuilds = 0;

protected:
    // The cast is unchecked, so nothing but TKeyed items may be put into this collection.
    QString GetItemKey(TObject* aItem) const override { return static_cast<TKeyed*>(aItem)->FKey; }
    void RebuildIndex() override
    {
        // Counts calls to the hook, whether they come from the end of an update or from a look-up
        // that finds the index stale.
        ++FRebuilds;
        inherited::RebuildIndex();
    }
};

VELMIRA_CLASS_INFO(TKeyedCollection, table) {}

class TListenerClasses : public TppClassCollectionBase {
    VELMIRA_CLASS(TListenerClasses, TppClassCollectionBase)

public:
    // Only TppCommunicator and classes derived from it pass as entries. Anything else is ignored
    // without an error.
    TListenerClasses() { FValidClassType = TppCommunicator::ClassInfo(); }
    TClass GetItem(int32_t aIndex) const { return FInnerList.GetItem(aIndex); }
};

VELMIRA_CLASS_INFO(TListenerClasses, table) {}

} // namespace

TEST(ppCollectionBase, IndexedLookUpsFindTheLaterOfTwoEqualKeys)
{
    // The items live on the stack, so the collection may refer to them but must never free them.
    TKeyed a(QStringLiteral("A")), b(QStringLiteral("B")), a2(QStringLiteral("A"));
    TKeyedCollection items;
    items.Add(&a);
    EXPECT_EQ(items.FindItem(QStringLiteral("A")), &a) << "a look-up right after adding finds the item";
    items.Add(&b);
    items.Add(&a2);
    // The list is now a, b, a2. Key A stands at 0 and at 2, and the later position answers.
    EXPECT_EQ(items.IndexOfKey(QStringLiteral("A")), 2);
    EXPECT_EQ(items.FindItem(QStringLiteral("A")), &a2);
    EXPECT_EQ(items.IndexOfKey(QStringLiteral("a")), -1) << "keys compare exactly";
    EXPECT_EQ(items.FindItem(QStringLiteral("C")), nullptr);

    // With a2 gone the list is a, b, so the index has to fall back to the earlier A at 0.
    items.Remove(&a2);
    EXPECT_EQ(items.IndexOfKey(QStringLiteral("A")), 0);
    // Inserting at the front gives b, a, b: A moves from 0 to 1, and B, now at 0 and 2, answers
    // with 2.
    items.Insert(0, &b);
    EXPECT_EQ(items.IndexOfKey(QStringLiteral("A")), 1);
    EXPECT_EQ(items.IndexOfKey(QStringLiteral("B")), 2);
    // Three items are held, so index 4 lies beyond even the place just after the last one.
    EXPECT_THROW(items.Insert(4, &a), EListError);
    items.SetCaseSensitive(true);
    EXPECT_TRUE(items.GetCaseSensitive());
    // Clearing has to drop the index with the items, or the key would still lead to a position
    // that is gone.
    items.Clear();
    EXPECT_EQ(items.GetCount(), 0);
    EXPECT_EQ(items.IndexOfKey(QStringLiteral("A")), -1);
}

TEST(ppCollectionBase, NestedUpdatesRebuildTheIndexOnceAtTheOutermostEnd)
{
    TKeyed a(QStringLiteral("A"));
    TKeyedCollection items;
    // If the unmatched call took the nesting depth to -1, the two BeginUpdate calls below would
    // only reach 1 and the inner EndUpdate would already rebuild.
    items.EndUpdate(); // without BeginUpdate: nothing
    EXPECT_EQ(items.FRebuilds, 0);
    items.BeginUpdate();
    items.BeginUpdate();
    items.Add(&a);
    items.EndUpdate();
    EXPECT_EQ(items.FRebuilds, 0);
    items.EndUpdate();
    EXPECT_EQ(items.FRebuilds, 1);
    // The look-up uses the index built by the outer EndUpdate, so the counter must stay at 1.
    EXPECT_EQ(items.IndexOfKey(QStringLiteral("A")), 0);
    EXPECT_EQ(items.FRebuilds, 1) << "the index is valid after the update";
}

TEST(ppCollectionBase, HashTableChainsKeysAndSizesItsBuckets)
{
    EXPECT_EQ(TppHashTable::Hash(QString()), 0u);
    EXPECT_EQ(TppHashTable::Hash(QStringLiteral("A")), 0x41u);
    // Each step rotates the hash left by two bits and XORs in the next character: 0x41 becomes
    // 0x104, and 0x104 ^ 0x42 gives 0x146.
    EXPECT_EQ(TppHashTable::Hash(QStringLiteral("AB")), (0x41u << 2) ^ 0x42u);
    // Twenty characters shift by forty bits in total, more than the 32 of the hash, so a plain
    // shift would lose the first characters.
    const QString longKey(20, QChar(u'z'));
    uint32_t expected = 0;
    for (int i = 0; i < 20; ++i)
        expected = ((expected << 2) | (expected >> 30)) ^ u'z';
    EXPECT_EQ(TppHashTable::Hash(longKey), expected) << "the rotation keeps the high bits";

    TppHashTable table(3);
    table.Add(QStringLiteral("x"), 1);
    table.Add(QStringLiteral("y"), 2);
    // A repeated key is chained rather than refused, and the newest value, 5, hides the older 1.
    table.Add(QStringLiteral("x"), 5);
    EXPECT_EQ(table.ValueOf(QStringLiteral("x")), 5);
    EXPECT_EQ(table.ValueOf(QStringLiteral("y")), 2);
    EXPECT_EQ(table.ValueOf(QStringLiteral("X")), -1);
    table.Clear();
    EXPECT_EQ(table.ValueOf(QStringLiteral("x")), -1);
    // A requested size of zero is raised to one, so there is a bucket to put keys in.
    EXPECT_EQ(TppHashTable(0).GetBucketCount(), 1);
}

TEST(ppCollectionBase, IntegerCollectionAppendsPastTheEnd)
{
    TppIntegerCollection numbers;
    EXPECT_EQ(numbers.Add(1), 0);
    numbers.Add(2);
    numbers.Add(3);
    // Setting an index past the end appends once instead of padding: with three numbers held,
    // index 5 puts the 7 at index 3.
    numbers.SetItem(5, 7);
    ASSERT_EQ(numbers.GetCount(), 4);
    EXPECT_EQ(numbers.GetItem(3), 7);
    // From 9, 2, 3, 7 the insertion makes 9, 8, 2, 3, 7, and deleting index 2 leaves 9, 8, 3, 7.
    numbers.SetItem(0, 9);
    numbers.Insert(1, 8);
    numbers.Delete(2);
    EXPECT_EQ(numbers.GetItem(0), 9);
    EXPECT_EQ(numbers.GetItem(1), 8);
    EXPECT_EQ(numbers.GetItem(2), 3);
    EXPECT_THROW(numbers.GetItem(4), EListError);
    EXPECT_THROW(numbers.Delete(-1), EListError);
    numbers.Clear();
    EXPECT_EQ(numbers.GetCount(), 0);
}

TEST(ppCollectionBase, ClassCollectionTakesOnlyDescendantsOfItsClass)
{
    TListenerClasses classes;
    // TComponent is an ancestor of the valid class, not a descendant, so it is dropped just as the
    // null is.
    classes.Add(TComponent::ClassInfo());
    classes.Add(nullptr);
    EXPECT_EQ(classes.GetCount(), 0);
    classes.Add(TTestListener::ClassInfo());
    classes.Add(TppCommunicator::ClassInfo());
    classes.Add(TTestListener::ClassInfo());
    EXPECT_EQ(classes.GetCount(), 3) << "duplicates are kept";
    EXPECT_EQ(classes.IndexOf(TppCommunicator::ClassInfo()), 1);
    // Only the first of the two equal entries goes, which moves TppCommunicator from 1 to 0 and
    // leaves two entries.
    classes.Remove(TTestListener::ClassInfo());
    EXPECT_EQ(classes.GetItem(0), TppCommunicator::ClassInfo());
    classes.Remove(TComponent::ClassInfo()); // not valid: ignored
    EXPECT_EQ(classes.GetCount(), 2);
    classes.Clear();
    EXPECT_EQ(classes.GetCount(), 0);

    // Without a valid class set by a subclass, the base collection takes TComponent as well.
    TppClassCollectionBase any;
    any.Add(TComponent::ClassInfo());
    EXPECT_EQ(any.GetCount(), 1);
}

TEST(ppCollectionBase, ClassDictionaryIgnoresCaseAndHandsOutSnapshots)
{
    TppClassDictionary dictionary;
    dictionary.Add(QStringLiteral("TComponent"), TComponent::ClassInfo());
    // The entry is stored with a null class: ContainsKey sees it, while TryGetValue reports
    // failure.
    dictionary.Add(QStringLiteral("Nothing"), nullptr);
    dictionary.Add(QStringLiteral("TObject"), TObject::ClassInfo());
    TClass found = nullptr;
    EXPECT_TRUE(dictionary.TryGetValue(QStringLiteral("tcomponent"), found));
    EXPECT_EQ(found, TComponent::ClassInfo());
    EXPECT_FALSE(dictionary.TryGetValue(QStringLiteral("Nothing"), found))
        << "an entry without class is not found";
    EXPECT_FALSE(dictionary.TryGetValue(QStringLiteral("Absent"), found));
    // The first look-up had set found to TComponent, so a failed one must reset it to null.
    EXPECT_EQ(found, nullptr);
    EXPECT_TRUE(dictionary.ContainsKey(QStringLiteral("NOTHING")));
    EXPECT_EQ(dictionary.GetItems(QStringLiteral("TObject")), TObject::ClassInfo());
    // Keys keep the order of adding and count the entry without a class, so TObject is at 2 and 3
    // is past the end.
    EXPECT_EQ(dictionary.GetKeys(2), QStringLiteral("TObject"));
    EXPECT_THROW(dictionary.GetKeys(3), EListError);

    const auto snapshot = dictionary.GetValueArray();
    EXPECT_EQ(dictionary.GetValueArray(), snapshot) << "the array is cached";
    // The removal makes the next GetValueArray build a new array, while the handle taken before
    // keeps its three classes.
    dictionary.Remove(QStringLiteral("tcomponent"));
    EXPECT_EQ(dictionary.GetCount(), 2);
    ASSERT_EQ(snapshot->size(), 3u) << "a snapshot is not changed by later changes";
    EXPECT_EQ((*snapshot)[0], TComponent::ClassInfo());
    EXPECT_EQ(*dictionary.GetValueArray(), std::vector<TClass>({nullptr, TObject::ClassInfo()}));
    dictionary.Clear();
    EXPECT_EQ(dictionary.GetCount(), 0);
    EXPECT_TRUE(dictionary.GetValueArray()->empty());
}

TEST(ppCollectionBase, OwningListsFreeWhatTheyDrop)
{
    int deaths = 0;
    {
        TppObjectList owned(true);
        // Releasing the pointer leaves the list as the only owner of the item.
        owned.Add(std::make_unique<TKeyed>(QStringLiteral("a"), &deaths).release());
        owned.Add(std::make_unique<TKeyed>(QStringLiteral("b"), &deaths).release());
        owned.Add(std::make_unique<TKeyed>(QStringLiteral("c"), &deaths).release());
        owned.Delete(0);
        EXPECT_EQ(deaths, 1);
        // After the first deletion the list is b, c. Remove returns the index the item had, 1, and
        // frees c; b dies with the list at the end of the block.
        EXPECT_EQ(owned.Remove(owned.GetItem(1)), 1);
        EXPECT_EQ(deaths, 2);
        EXPECT_EQ(owned.Remove(nullptr), -1);
    }
    EXPECT_EQ(deaths, 3);

    // Being on the stack, this item would be destroyed twice if the list freed it, either in Clear
    // or in its destructor.
    TKeyed kept(QStringLiteral("k"), &deaths);
    {
        TppObjectList borrowed;
        borrowed.Add(&kept);
        borrowed.Clear();
        borrowed.Add(&kept);
    }
    EXPECT_EQ(deaths, 3) << "a list that does not own frees nothing";
}

TEST(ppCollectionBase, ComponentListsDropFreedComponents)
{
    TppComponentList list;
    auto owner = std::make_unique<TComponent>(nullptr);
    auto* a = new TComponent(owner.get());
    auto* b = new TComponent(owner.get());
    list.Add(a);
    list.Add(b);
    // The list is now b, a, b, so freeing b has to drop both of its entries.
    list.Insert(0, b);
    EXPECT_EQ(list.GetCount(), 3);
    delete b;
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetItem(0), a);
    EXPECT_EQ(list.Remove(a), 0);
    delete a; // no longer listed: nothing to drop
    EXPECT_EQ(list.GetCount(), 0);

    auto* c = new TComponent(owner.get());
    {
        TppComponentList shortLived;
        shortLived.Add(c);
    }
    // The destructor of the short-lived list must have withdrawn its interest in c, or this
    // deletion would notify a list that no longer exists.
    delete c; // the freed list no longer hears of it
    owner.reset();
}
