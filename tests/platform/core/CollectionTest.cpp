/*
 * Checks collections of TTestItem: how IDs and indexes are handed out, when updates are reported,
 * how items move between collections, and how assignment copies. AddItem fills a collection and
 * Values reads it back in index order, so a test compares the whole order in one line.
 * TCountingCollection supplies FUpdates and FLastUpdated, through which the update test sees what
 * was reported.
 */
#include "TestClasses.h"

#include <gtest/gtest.h>

namespace {

// The cast is unchecked, so this may only be given collections whose items are TTestItem.
QStringList Values(const TCollection& collection)
{
    QStringList values;
    for (int32_t i = 0; i < collection.GetCount(); ++i)
        values.append(static_cast<TTestItem*>(collection.GetItem(i))->FValue);
    return values;
}

TTestItem* AddItem(TCollection& collection, const QString& value)
{
    auto* item = static_cast<TTestItem*>(collection.Add());
    item->FValue = value;
    return item;
}

} // namespace

TEST(Collection, AddInsertMoveDeleteKeepIdsUnique)
{
    TCountingCollection items(nullptr, TTestItem::ClassInfo());
    TTestItem* a = AddItem(items, "a");
    TTestItem* b = AddItem(items, "b");
    TTestItem* c = AddItem(items, "c");
    EXPECT_EQ(a->GetCollection(), &items);
    EXPECT_EQ(c->GetID(), 2);
    EXPECT_EQ(c->GetIndex(), 2);

    c->SetIndex(0);
    EXPECT_EQ(Values(items), QStringList({"c", "a", "b"}));
    // With three items the last valid index is 2.
    EXPECT_THROW(c->SetIndex(3), EListError);
    static_cast<TTestItem*>(items.Insert(1))->FValue = "i";
    EXPECT_EQ(Values(items), QStringList({"c", "i", "a", "b"}));
    // A rejected Insert must not leave a half-added item behind, hence the count of 4 right after.
    EXPECT_THROW(items.Insert(5), EListError);
    EXPECT_EQ(items.GetCount(), 4);

    const int destroyedBefore = TTestItem::FDestroyed;
    // The order is c, i, a, b here, so index 2 finds "a" although its ID is 0.
    items.Delete(items.GetItem(2)->GetIndex()); // "a", ID 0
    delete b;                                   // an item may also be freed directly
    EXPECT_EQ(TTestItem::FDestroyed, destroyedBefore + 2);
    EXPECT_EQ(Values(items), QStringList({"c", "i"}));
    EXPECT_EQ(items.FindItemID(0), nullptr);
    EXPECT_EQ(items.FindItemID(2), c);
    // IDs 0 to 3 were given to a, b, c and i, so the next is 4 even though only two items remain.
    EXPECT_EQ(AddItem(items, "d")->GetID(), 4) << "IDs are never reused";
    EXPECT_EQ(items.GetItem(0)->GetDisplayName(), QStringLiteral("TTestItem"));
    EXPECT_THROW(items.GetItem(3), EListError);
    EXPECT_THROW(items.Delete(-1), EListError);
}

TEST(Collection, UpdatesAreHeldBackUntilTheOutermostEndUpdate)
{
    TCountingCollection items(nullptr, TTestItem::ClassInfo());
    TTestItem* a = AddItem(items, "a");
    // Only Add reports; AddItem then sets FValue as a plain field, which notifies nobody.
    EXPECT_EQ(items.FUpdates, 1);
    items.BeginUpdate();
    items.BeginUpdate();
    AddItem(items, "b");
    a->SetIndex(1);
    items.EndUpdate();
    EXPECT_EQ(items.FUpdates, 1);
    items.EndUpdate();
    // The add and the move made inside the nested pair arrive as a single update.
    EXPECT_EQ(items.FUpdates, 2);
    items.EndUpdate(); // unbalanced: no harm
    EXPECT_EQ(items.FUpdates, 3);

    a->SetDisplayName(QStringLiteral("x")); // a change of one item names it
    EXPECT_EQ(items.FLastUpdated, a);
    a->SetIndex(0); // a move touches all items
    EXPECT_EQ(items.FLastUpdated, nullptr);
    const int before = items.FUpdates;
    items.Clear();
    EXPECT_EQ(items.FUpdates, before + 1) << "Clear reports once";
}

TEST(Collection, ItemsMoveBetweenCollectionsOfTheirClass)
{
    TCountingCollection first(nullptr, TTestItem::ClassInfo());
    TCountingCollection second(nullptr, TTestItem::ClassInfo());
    TOwnedCollection others(nullptr, TOtherItem::ClassInfo());
    AddItem(second, "s0");
    AddItem(second, "s1");
    TTestItem* item = AddItem(first, "x");
    item->SetCollection(&second);
    EXPECT_EQ(first.GetCount(), 0);
    EXPECT_EQ(Values(second), QStringList({"s0", "s1", "x"}));
    // The item had ID 0 in first, which "s0" already holds in second.
    EXPECT_EQ(item->GetID(), 2) << "a new ID from the new collection";
    EXPECT_THROW(item->SetCollection(&others), EListError);
    EXPECT_EQ(item->GetCollection(), &second);

    item->SetCollection(nullptr);
    // Without a collection nothing else frees the item, so the test takes ownership.
    std::unique_ptr<TTestItem> loose(item);
    EXPECT_EQ(loose->GetIndex(), -1);
    EXPECT_EQ(loose->GetNamePath(), QStringLiteral("TTestItem"));
    EXPECT_THROW(TOwnedCollection(nullptr, TTestWidget::ClassInfo()), EArgumentException);
}

TEST(Collection, AssignCopiesItemsAndItemsAssignByIndex)
{
    TCountingCollection source(nullptr, TTestItem::ClassInfo());
    TCountingCollection target(nullptr, TTestItem::ClassInfo());
    AddItem(source, "a");
    AddItem(source, "b");
    AddItem(target, "old");
    target.Assign(&source);
    EXPECT_EQ(Values(target), QStringList({"a", "b"}));
    EXPECT_EQ(Values(source), QStringList({"a", "b"}));

    // The replacement lives on the stack, so SetItem has to copy its content and not adopt the
    // object.
    TTestItem replacement(nullptr);
    replacement.FValue = "r";
    target.SetItem(1, &replacement);
    EXPECT_EQ(Values(target), QStringList({"a", "r"}));

    TOwnedCollection others(nullptr, TOtherItem::ClassInfo());
    others.Add();
    EXPECT_THROW(target.Assign(&others), EConvertError) << "TTestItem takes no TOtherItem";
    TComponent notACollection(nullptr);
    EXPECT_THROW(target.Assign(&notACollection), EConvertError);
}
