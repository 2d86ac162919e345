/*
 * Exercises a tree of report objects in which each object has a parent, an ordered child list and,
 * separately, an owner, and then the registering of component classes. Most tree tests build a
 * small named tree, act on one object and compare child order, a shared destruction log or a count
 * of changes. A label logged with a plus sign belongs to an object freed by its parent, a bare
 * label to one deleted directly. The last test works on process-wide registration state, so it
 * measures against a starting count and puts back what it replaces.
 */
#include "report/foundation/ppRelatv.h"

#include "FoundationTestClasses.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A tree of one parent and named children, all owned by one owner.
struct TTree {
    // Declared ahead of FOwner because members are destroyed in reverse order: the objects FOwner
    // still owns write to this log as they go, so it has to outlive them.
    QStringList FLog;
    TComponent FOwner{nullptr};
    TTestRelative* FParent = new TTestRelative(&FOwner, &FLog, QStringLiteral("P"));
    // Keeps creation order whatever the tree does later, and still holds the pointer of a child
    // that a test has deleted. Use Order for the current state.
    std::vector<TTestRelative*> FChildren;

    explicit TTree(const QStringList& aNames = {"A", "B", "C"})
    {
        for (const QString& name : aNames) {
            auto* child = new TTestRelative(&FOwner, &FLog, name);
            // Naming comes before parenting because a name change counts as a property change and
            // travels upwards. In this order FParent starts with no changes counted, which the
            // tests comparing its FChanges with 1 depend on.
            child->SetName(name);
            child->SetParent(FParent);
            FChildren.push_back(child);
        }
    }
    QStringList Order(const TppRelative* aParent = nullptr) const
    {
        // Null stands for the tree's own parent. The names come from the live child list, not from
        // FChildren, so this still works after a child has been deleted.
        const TppRelative* parent = aParent ? aParent : FParent;
        QStringList names;
        for (int32_t i = 0; i < parent->GetChildCount(); ++i)
            names.append(parent->GetChildForIndex(i)->GetName());
        return names;
    }
};

// A parent that keeps a second list of its children, as a page keeps its
// draw commands by kind: its RemoveChild must recognise the child leaving and
// find it listed. It logs "<class>:<label>" or "unlisted".
class TTestPage : public TppRelative {
    VELMIRA_CLASS(TTestPage, TppRelative)

public:
    explicit TTestPage(TComponent* aOwner) : TppRelative(aOwner) {}
    int32_t RemoveChild(TppRelative* aChild) override
    {
        // Asked before the inherited call, which takes the child off the list.
        const bool listed = IndexOfChild(aChild) >= 0;
        // The cast gives null once the child's TTestRelative part has been destroyed, and the
        // logged name would then be empty. A logged "TTestRelative:B" therefore shows that B was
        // still complete when its parent was told.
        auto* known = dynamic_cast<TTestRelative*>(aChild);
        FHeard.append(listed ? aChild->ClassName() + QLatin1Char(':') + (known ? known->GetName() : QString())
                             : QStringLiteral("unlisted"));
        return inherited::RemoveChild(aChild);
    }
    QStringList FHeard;
};

VELMIRA_CLASS_INFO(TTestPage, table) {}

} // namespace

TEST(TppRelative, AChildLeavesItsParentWholeAndStillListed)
{
    TComponent owner(nullptr);
    auto* page = new TTestPage(&owner);
    // An empty source with no owner or parent: transferring from it frees the page's present
    // children and brings none in, which leaves the child count at 0.
    TTestPage source(nullptr);
    for (const char* name : {"A", "B", "C"}) {
        auto* child = new TTestRelative(&owner);
        child->SetName(QString::fromLatin1(name));
        child->SetParent(page);
    }
    delete page->GetChildForIndex(1);
    EXPECT_EQ(page->FHeard, QStringList({"TTestRelative:B"})) << "freed first";
    page->FHeard.clear();

    // A and C are left at this point. They are freed from the end of the list, so C is heard
    // before A.
    page->Transfer(&source);
    EXPECT_EQ(page->FHeard, QStringList({"TTestRelative:C", "TTestRelative:A"})) << "freed by the parent";
    EXPECT_EQ(page->GetChildCount(), 0);

    // A child listed under another parent is freed all the same, and a
    // parent that is itself being destroyed frees the rest.
    auto* stray = new TTestRelative(&owner);
    // AddChild lists the stray without setting its parent, so the stray itself does not know the
    // page. FreeChildren has to work from the list and not from each child's parent.
    page->AddChild(stray);
    auto* last = new TTestRelative(&owner);
    last->SetParent(page);
    page->FreeChildren();
    EXPECT_EQ(page->GetChildCount(), 0);
    last = new TTestRelative(&owner);
    last->SetParent(page);
    // Inside the base destructor a virtual call no longer reaches TTestPage::RemoveChild, so
    // nothing more can be heard from the page. The owner's component count is the evidence that
    // the page, the stray and both later children are gone.
    delete page;
    EXPECT_EQ(owner.GetComponentCount(), 0);
}

TEST(TppRelative, PositionsMoveChildrenWithinTheirParentClamped)
{
    TTree tree;
    TTestRelative* b = tree.FChildren[1];
    EXPECT_EQ(b->GetPosition(), 1);
    EXPECT_EQ(b->GetIndex(), 1);
    EXPECT_EQ(b->GetParentComponent(), tree.FParent);
    // With three children the highest position is 2, so 10 ends up as 2 and A, B, C becomes A, C,
    // B. Below, -5 ends up as 0 in the same way.
    b->SetPosition(10);
    EXPECT_EQ(tree.Order(), QStringList({"A", "C", "B"}));
    EXPECT_EQ(tree.FParent->FChanges, 1) << "the change travels to the parent";
    b->SetPosition(-5);
    EXPECT_EQ(tree.Order(), QStringList({"B", "A", "C"}));
    b->SetPosition(0);
    EXPECT_EQ(tree.Order(), QStringList({"B", "A", "C"}));

    // Without a parent the position reads as -1, and setting one has no effect.
    TTestRelative orphan(nullptr);
    EXPECT_EQ(orphan.GetPosition(), -1);
    orphan.SetPosition(3);
    EXPECT_EQ(orphan.GetPosition(), -1);

    // C is already last, so moving it to the end for its new kind shows no difference. A, which
    // stands in the middle, shows the move in the next step.
    tree.FChildren[2]->SetChildType(4);
    EXPECT_EQ(tree.Order(), QStringList({"B", "A", "C"}));
    tree.FChildren[0]->SetChildType(2);
    EXPECT_EQ(tree.Order(), QStringList({"B", "C", "A"})) << "a new kind moves the child to the end";
    EXPECT_EQ(tree.FChildren[0]->GetChildType(), 2);
}

TEST(TppRelative, StoredPositionsAreRestoredAfterReadingOnlyWhenOrdered)
{
    struct TCase {
        bool Ordered;
        std::vector<int32_t> Positions;
        QStringList Expected;
    };
    // Positions belong to A, B and C in that order. In {2, 0, 1} A holds 2, B holds 0 and C holds
    // 1, which gives B, C, A when ordered and no change otherwise. Equal positions keep their
    // existing order, and 7 is past the end but still leaves C last. In {2, -1, 0} the -1 does not
    // sort B to the front: C goes first, A last, and B is left between them.
    const std::vector<TCase> cases = {
        {true, {2, 0, 1}, {"B", "C", "A"}},  {false, {2, 0, 1}, {"A", "B", "C"}},
        {true, {1, 1, 7}, {"A", "B", "C"}},  {true, {-1, 2, 2}, {"A", "B", "C"}},
        {true, {2, -1, 0}, {"C", "B", "A"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Positions));
        TTree tree;
        tree.FParent->SetOrderedChildren(c.Ordered);
        for (std::size_t i = 0; i < c.Positions.size(); ++i) {
            // Puts the child in its loading state first. Without it SetPosition would move the
            // child at once, as in the positions test, instead of storing the number for
            // RestoreChildPositions.
            tree.FChildren[i]->Loading();
            tree.FChildren[i]->SetPosition(c.Positions[i]);
        }
        EXPECT_EQ(tree.Order(), QStringList({"A", "B", "C"})) << "positions read are only remembered";
        tree.FParent->RestoreChildPositions();
        EXPECT_EQ(tree.Order(), c.Expected);
    }
}

TEST(TppRelative, AParentFreesItsChildrenLastFirst)
{
    auto tree = std::make_unique<TTree>();
    // Declared after the tree and so destroyed before it, while the log that its object writes to
    // still exists.
    TComponent otherOwner(nullptr);
    auto* foreign = new TTestRelative(&otherOwner, &tree->FLog, QStringLiteral("F"));
    foreign->SetParent(tree->FParent);
    delete tree->FChildren[1];
    // The foreign child shows up as an empty string because "F" is its log label, not its
    // component name.
    EXPECT_EQ(tree->Order(), QStringList({"A", "C", ""}));
    EXPECT_EQ(tree->FLog, QStringList({"B"})) << "a child freed first just leaves the list";
    tree->FLog.clear();
    delete tree->FParent;
    // P comes first because a derived destructor body runs before the base destructor, which frees
    // the children. The list was A, C, F, so they go in the order F, C, A.
    EXPECT_EQ(tree->FLog, QStringList({"P", "F+", "C+", "A+"}))
        << "the children go after the parent's own part";
    EXPECT_EQ(otherOwner.GetComponentCount(), 0) << "children go whatever their owner";
    EXPECT_EQ(tree->FOwner.GetComponentCount(), 0);
}

TEST(TppRelative, TransferTakesTheSourcesPlaceAndChildren)
{
    TTree tree({"A", "B"});
    // Destroyed before the tree, which matters here: by then it owns the target, A and B, and
    // these log into tree.FLog while being freed.
    TComponent otherOwner(nullptr);
    auto* target = new TTestRelative(&otherOwner, &tree.FLog, QStringLiteral("T"));
    auto* old = new TTestRelative(&otherOwner, &tree.FLog, QStringLiteral("Old"));
    old->SetParent(target);
    auto* grandParent = new TTestRelative(&tree.FOwner);
    tree.FParent->SetParent(grandParent);
    tree.FParent->SetOrderedChildren(true);

    // The target's own child Old is freed first, then A and B move over together with the source's
    // ordered flag and its place under grandParent.
    target->Transfer(tree.FParent);
    EXPECT_EQ(tree.FLog, QStringList({"Old+"}));
    EXPECT_FALSE(target->GetFreeingChildren());
    EXPECT_EQ(tree.FParent->GetChildCount(), 0);
    EXPECT_EQ(tree.Order(target), QStringList({"A", "B"}));
    EXPECT_EQ(tree.FChildren[0]->GetParent(), target);
    EXPECT_EQ(tree.FChildren[0]->GetOwner(), &otherOwner) << "owned by the source's owner: moves along";
    EXPECT_TRUE(target->GetOrderedChildren());
    EXPECT_EQ(target->GetParent(), grandParent);
    // Neither a null source nor the target itself changes anything. If a self-transfer ran the
    // normal path, it would free the very children it was about to take.
    target->Transfer(nullptr);
    target->Transfer(target);
    EXPECT_EQ(target->GetChildCount(), 2);
}

TEST(TppRelative, OwnerChangesAndPropertyChangesTravelThroughTheTree)
{
    TTree tree({"A"});
    auto* grandChild = new TTestRelative(&tree.FOwner);
    grandChild->SetParent(tree.FChildren[0]);
    TComponent keeper(nullptr);
    auto* kept = new TTestRelative(&keeper);
    kept->SetParent(tree.FParent);

    tree.FChildren[0]->FChanges = 0; // naming it was a change too
    grandChild->PropertyChange();
    EXPECT_EQ(tree.FChildren[0]->FChanges, 1);
    // This count needed no reset: TTree names A before giving it a parent, so that change never
    // reached FParent.
    EXPECT_EQ(tree.FParent->FChanges, 1);

    TComponent newOwner(nullptr);
    // The owner moves down the tree for objects that share the old owner. A and the grandchild
    // follow, while the kept child belongs to keeper and stays there.
    tree.FParent->ChangeOwner(&newOwner);
    EXPECT_EQ(tree.FParent->GetOwner(), &newOwner);
    EXPECT_EQ(tree.FChildren[0]->GetOwner(), &newOwner);
    EXPECT_EQ(grandChild->GetOwner(), &newOwner) << "recursively through the children";
    EXPECT_EQ(kept->GetOwner(), &keeper) << "a child of another owner keeps it";
    EXPECT_EQ(tree.FOwner.GetComponentCount(), 0);
}

TEST(TppRelative, ChildListOperationsLeaveTheChildsParentAlone)
{
    TTestRelative parent(nullptr);
    TTestRelative a(nullptr), b(nullptr), c(nullptr);
    a.SetName(QStringLiteral("A"));
    b.SetName(QStringLiteral("B"));
    c.SetName(QStringLiteral("C"));
    parent.AddChild(&a);
    // Inserting at 0 gives B, A, and adding C gives B, A, C, hence index 1 for A. Moving index 0
    // to 2 then gives A, C, B.
    parent.InsertChild(0, &b);
    parent.AddChild(&c);
    EXPECT_EQ(a.GetParent(), nullptr);
    EXPECT_EQ(parent.IndexOfChild(&a), 1);
    parent.MoveChild(0, 2);
    QStringList streamed;
    parent.GetChildren([&](TComponent* aChild) { streamed.append(aChild->GetName()); }, nullptr);
    EXPECT_EQ(streamed, QStringList({"A", "C", "B"}));
    EXPECT_EQ(parent.GetAllChildCount(), 3);
    EXPECT_EQ(parent.GetAllChildForIndex(1), &c);
    // Returns the index the child had, or -1 when it is not listed, so a second removal is
    // harmless.
    EXPECT_EQ(parent.RemoveChild(&c), 1);
    EXPECT_EQ(parent.RemoveChild(&c), -1);
    // Two children remain, so 5 is beyond the end for inserting and 2 is one past the last
    // readable index.
    EXPECT_THROW(parent.InsertChild(5, &c), EListError);
    EXPECT_THROW(parent.GetChildForIndex(2), EListError);
    // These children live on the stack and have no parent set, so they would not take themselves
    // off the list when destroyed. The parent frees whatever it still lists, so the list has to be
    // emptied here.
    parent.RemoveChild(&a);
    parent.RemoveChild(&b);

    TComponent notRelative(nullptr);
    // A component that is not a TppRelative cannot act as a parent, and the parent stays null.
    a.SetParentComponent(&notRelative);
    EXPECT_EQ(a.GetParent(), nullptr);
    a.SetParentComponent(&parent);
    EXPECT_EQ(a.GetParent(), &parent);
    a.SetParent(nullptr);
    EXPECT_EQ(parent.GetChildCount(), 0);
    // Still true just after the parent was cleared, so HasParent does not tell whether GetParent
    // is null.
    EXPECT_TRUE(a.HasParent());
    EXPECT_FALSE(a.HasDesignPosition());
}

TEST(TppRelative, UserNamesAreSearchedFromTheRoot)
{
    TComponent owner(nullptr), elsewhere(nullptr);
    auto* root = new TTestRelative(&owner);
    auto* child = new TTestRelative(&elsewhere);
    child->SetParent(root);
    auto* label = new TppLabel(&owner);
    label->SetUserName(QStringLiteral("Total"));
    // The label belongs to the root's owner, and the lookup ignores case: "total" finds "Total".
    EXPECT_EQ(child->FindUserObject(QStringLiteral("total")), label)
        << "the child's own owner is not searched";
    // The name is already taken by the label, so a number is appended to keep it unique within the
    // same search.
    child->SetUserName(QStringLiteral("Total"));
    EXPECT_EQ(child->GetUserName(), QStringLiteral("Total1"));
}

TEST(TraTppRelativeRTTI, ReadsAndWritesTheTree)
{
    TTree tree;
    const TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(TTestRelative::ClassInfo());
    ASSERT_EQ(adapter, RTTIClass<TraTppRelativeRTTI>());
    TTestRelative* b = tree.FChildren[1];
    struct TCase {
        const char* Name;
        TraValue Expected;
    };
    const std::vector<TCase> cases = {
        {"AllChildCount", 0},
        {"ChildCount", 0},
        {"Index", 1},
        {"Position", 1},
        {"ChildType", 0},
        {"Parent", tree.FParent},
        {"FreeingChildren", false},
        {"OrderedChildren", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TraValue value;
        EXPECT_TRUE(adapter->GetPropValue(b, QString::fromLatin1(c.Name), &value));
        EXPECT_EQ(value, c.Expected);
        TraPropRec rec;
        EXPECT_TRUE(adapter->GetPropRec(TTestRelative::ClassInfo(), QString::fromLatin1(c.Name), rec));
    }
    TraPropRec rec;
    // The lower-case name shows that property lookup ignores case.
    ASSERT_TRUE(adapter->GetPropRec(TTestRelative::ClassInfo(), QStringLiteral("parent"), rec));
    EXPECT_EQ(rec.ClassType, TppRelative::ClassInfo());
    EXPECT_FALSE(rec.IsReadOnly);
    ASSERT_TRUE(adapter->GetPropRec(TTestRelative::ClassInfo(), QStringLiteral("FreeingChildren"), rec));
    EXPECT_EQ(rec.DataType, daBoolean);
    EXPECT_TRUE(rec.IsReadOnly);

    EXPECT_TRUE(adapter->SetPropValue(b, QStringLiteral("Position"), 0));
    EXPECT_EQ(tree.Order(), QStringList({"B", "A", "C"}));
    // From B, A, C the new kind sends B to the end, just as a direct SetChildType call does.
    EXPECT_TRUE(adapter->SetPropValue(b, QStringLiteral("ChildType"), 3));
    EXPECT_EQ(tree.Order(), QStringList({"A", "C", "B"}));
    EXPECT_TRUE(adapter->SetPropValue(b, QStringLiteral("Parent"), tree.FChildren[0]));
    EXPECT_EQ(tree.Order(tree.FChildren[0]), QStringList({"B"}));
    EXPECT_TRUE(adapter->SetPropValue(b, QStringLiteral("UserName"), QStringLiteral("Bee")));
    EXPECT_EQ(b->GetUserName(), QStringLiteral("Bee"));
    // B is now the sole child of A, so its index reads as 0 and comes back as text.
    EXPECT_EQ(adapter->GetPropValueAsString(b, QStringLiteral("Index")), QStringLiteral("0"));

    TraPropList names;
    adapter->GetPropList(TTestRelative::ClassInfo(), names);
    // The cases table names eight properties, and Parent closes the list. The ninth name from the
    // end therefore lies just ahead of a block of that size.
    EXPECT_EQ(names[names.GetCount() - 1], QStringLiteral("Parent"));
    EXPECT_EQ(names[names.GetCount() - 9], QStringLiteral("UserName"));
}

TEST(RegisterComponentClass, RegistersForThePaletteAndForStreaming)
{
    TppRegListSubscriber subscriber;
    int changes = 0;
    subscriber.OnListChanged = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &subscriber);
        ++changes;
    };
    TppRegList& list = ppRegisteredComponents();
    list.AddNotify(&subscriber);
    // The list is shared by the whole process and may already hold other classes, so later counts
    // are compared with this one.
    const int32_t before = list.GetCount();

    RegisterComponentClass(TTestThing::ClassInfo(), QStringLiteral("Standard Components"), 0, 172, QString(),
                           0);
    EXPECT_EQ(FindClass(QStringLiteral("ttestthing")), TTestThing::ClassInfo());
    const int32_t index = list.IndexOf(QStringLiteral("TTestThing"));
    ASSERT_GE(index, 0);
    EXPECT_EQ(list.GetObjects(index)->GetHintIndex(), 172);
    EXPECT_EQ(list.GetObjects(index)->GetToolBarName(), QStringLiteral("Standard Components"));
    EXPECT_EQ(changes, 1);

    RegisterComponentClass(TTestThing::ClassInfo(), QStringLiteral("Advanced Components"), 3, 0,
                           QStringLiteral("Thing"), 5);
    ASSERT_EQ(list.GetCount(), before + 1) << "a second registration replaces the first";
    const TppRegComponent* registration = list.GetObjects(list.IndexOf(QStringLiteral("TTestThing")));
    EXPECT_EQ(registration->GetComponentClass(), TTestThing::ClassInfo());
    EXPECT_EQ(registration->GetToolBarName(), QStringLiteral("Advanced Components"));
    EXPECT_EQ(registration->GetToolBarPosition(), 3);
    EXPECT_EQ(registration->GetHint(), QStringLiteral("Thing"));
    EXPECT_EQ(registration->GetHintIndex(), 0);
    EXPECT_EQ(registration->GetHInstance(), 5);
    EXPECT_EQ(changes, 3) << "a deletion and an addition";

    UnregisterComponentClass(TTestThing::ClassInfo());
    EXPECT_EQ(GetClass(QStringLiteral("TTestThing")), nullptr);
    EXPECT_EQ(list.IndexOf(QStringLiteral("TTestThing")), -1);
    EXPECT_EQ(changes, 4);
    // The list outlives this test while the subscriber is a local object, so it must be detached
    // before it goes out of scope.
    list.RemoveNotify(&subscriber);
    EXPECT_THROW(list.GetStrings(list.GetCount()), EListError);
    // The class is not a component, so it is refused although a registration procedure is still
    // installed.
    EXPECT_THROW(RegisterComponentClass(TppIntegerCollection::ClassInfo(), QString(), 0, 0, QString(), 0),
                 EArgumentException);

    // Both accessors return references to process-wide procedures. They are saved here because the
    // next steps set them to null.
    const TppRegisterComponentProc registerProc = ppRegisterComponentProc();
    const TppUnregisterComponentProc unregisterProc = ppUnregisterComponentProc();
    ppRegisterComponentProc() = nullptr;
    ppUnregisterComponentProc() = nullptr;
    try {
        RegisterComponentClass(TTestThing::ClassInfo(), QString(), 0, 0, QString(), 0);
        // Reached when nothing was thrown. The explicit try block is used because the message is
        // compared too, which EXPECT_THROW does not do.
        ADD_FAILURE() << "no procedure is installed";
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to register component classes."));
    }
    try {
        UnregisterComponentClass(TTestThing::ClassInfo());
        ADD_FAILURE() << "no procedure is installed";
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to unregister component classes."));
    }
    // Later tests in the same process need the procedures back, or their registrations would fail
    // with the errors checked above.
    ppRegisterComponentProc() = registerProc;
    ppUnregisterComponentProc() = unregisterProc;
}
