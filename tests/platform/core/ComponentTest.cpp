/*
 * Exercises the component tree: who frees whom and in what order, how others hear of it, how names
 * are checked and looked up, and how classes are registered and built by name. The tests of
 * freeing and notification let the objects write into a QStringList, clear it after the setup and
 * compare what follows, so the order of entries is part of the expectation. Components made with
 * new belong to their owner, which frees them unless a test takes them back or deletes them first.
 * The class registry outlives a single test, so what one test registers can still be there in the
 * next.
 */
#include "TestClasses.h"

#include "platform/rtl/StrUtils.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

TEST(Component, OwnerFreesItsTreeLastInsertedFirstAfterMarkingAll)
{
    // Declared outside the block so that it outlives the tree, whose destructors still write to
    // it.
    QStringList log;
    {
        auto root = std::make_unique<TRecorder>(nullptr, QStringLiteral("Root"), &log);
        auto* a = new TRecorder(root.get(), QStringLiteral("A"), &log);
        new TRecorder(a, QStringLiteral("A1"), &log);
        new TRecorder(a, QStringLiteral("A2"), &log);
        new TRecorder(root.get(), QStringLiteral("B"), &log);
        // Drops the insert notices that came from building the tree, so that only the destruction
        // is compared.
        log.clear();
    }
    // The root's own destructor body runs before its component part marks
    // the tree; from then on every component is marked before the first one
    // goes. B (inserted last) goes first; A's own body runs, then A frees its
    // components, again the last first.
    EXPECT_EQ(log, QStringList({"~Root", "~B!", "~A!", "~A2!", "~A1!"}));
}

TEST(Component, FreeingOneComponentTellsItsOwnerAndSiblings)
{
    QStringList log;
    TRecorder owner(nullptr, QStringLiteral("Owner"), &log);
    new TRecorder(&owner, QStringLiteral("A"), &log);
    log.clear();
    auto* b = new TRecorder(&owner, QStringLiteral("B"), &log);
    // B enters its owner's list while its TComponent part is being built, before the recorder's
    // constructor body names it. That is why both entries end in a blank after opInsert. The
    // sibling hears of it before the owner does.
    EXPECT_EQ(log, QStringList({"A:opInsert ", "Owner:opInsert "}))
        << "the name is set after the constructor";
    log.clear();
    delete b;
    // No exclamation mark after ~B: the recorder's destructor body runs before the component part
    // marks it. Its name is still readable when the two notices go out.
    EXPECT_EQ(log, QStringList({"~B", "A:opRemove B", "Owner:opRemove B"}));
    EXPECT_EQ(owner.GetComponentCount(), 1);
}

namespace {

struct TSomeInterface {
    virtual ~TSomeInterface() = default;
    virtual int Answer() const { return 42; }
};

// Logs, at its end, whether it is still whole. Its TObject part does not
// start the object, as with a class that also implements an interface.
class TWholeAtTheEnd : public TSomeInterface, public TObject {
public:
    explicit TWholeAtTheEnd(QStringList* aLog) : FLog(aLog) {}
    ~TWholeAtTheEnd() override { FLog->append(QStringLiteral("destroyed")); }
    // Reads a member of the most derived class. Were the hook called from a base destructor
    // instead, the virtual call would no longer arrive here and no "before" entry would appear.
    void BeforeDestruction() override
    {
        FLog->append(QStringLiteral("before: ") + FPart);
        TObject::BeforeDestruction();
    }

private:
    QStringList* FLog;
    QString FPart = QStringLiteral("whole");
};

} // namespace

TEST(Component, FreeingAnObjectCallsBeforeDestructionWhileItIsWhole)
{
    QStringList log;
    // The pointer is to the TObject part, not to the start of the object, so delete has to reach
    // the hook and still release the right address.
    TObject* object = new TWholeAtTheEnd(&log);
    delete object;
    // The default deleter of unique_ptr is a plain delete of a TObject pointer, so the hook has to
    // run on this path too.
    std::unique_ptr<TObject> held(new TWholeAtTheEnd(&log));
    held.reset();
    EXPECT_EQ(log, QStringList({"before: whole", "destroyed", "before: whole", "destroyed"}));
    log.clear();
    {
        // Leaving the block runs the destructor alone, with no delete expression, hence the single
        // entry below.
        TWholeAtTheEnd onTheStack(&log);
    }
    EXPECT_EQ(log, QStringList({"destroyed"})) << "only freeing calls the hook";
}

TEST(Component, FreeNotificationLinksAreClearedFromBothSides)
{
    // Two switches in one number: bit 0 chooses which owner goes first, bit 1 keeps Notification
    // from calling its inherited version. Variant 3, for instance, gives 3 & 1 = 1, so ownerB is
    // freed first, and 3 & 2 = 2, so FCallInherited is false.
    for (const int variant : {0, 1, 2, 3}) {
        const bool freeLinkedFirst = variant & 1;
        SCOPED_TRACE(variant);
        // Must come before the owners: locals are destroyed in reverse order, and the survivor
        // still logs as it goes.
        QStringList log;
        auto ownerA = std::make_unique<TRecorder>(nullptr, QStringLiteral("OwnerA"), &log);
        auto ownerB = std::make_unique<TRecorder>(nullptr, QStringLiteral("OwnerB"), &log);
        auto* a = new TRecorder(ownerA.get(), QStringLiteral("A"), &log);
        auto* b = new TRecorder(ownerB.get(), QStringLiteral("B"), &log);
        // The two recorders have different owners, so neither would hear of the other's end
        // through the tree. Only the free notification can reset these raw pointers.
        a->FLinked = b;
        b->FLinked = a;
        a->FCallInherited = b->FCallInherited = (variant & 2) == 0;
        // One call from one side is enough; both components carry the flag afterwards, and either
        // may go first.
        a->FreeNotification(b);
        EXPECT_TRUE(a->GetComponentState().Contains(csFreeNotification));
        EXPECT_TRUE(b->GetComponentState().Contains(csFreeNotification));
        log.clear();
        if (freeLinkedFirst) {
            ownerB.reset();
            EXPECT_TRUE(log.contains("A:opRemove B"));
            EXPECT_EQ(a->FLinked, nullptr);
        } else {
            ownerA.reset();
            EXPECT_TRUE(log.contains("B:opRemove A"));
            EXPECT_EQ(b->FLinked, nullptr);
        }
        // The survivor is freed last; ASan proves it holds no dangling link.
    }
}

TEST(Component, RemovedFreeNotificationIsSilent)
{
    QStringList log;
    TRecorder a(nullptr, QStringLiteral("A"), &log);
    auto b = std::make_unique<TRecorder>(nullptr, QStringLiteral("B"), &log);
    a.FreeNotification(b.get());
    // Taken back from the opposite side to the one that asked for it, which has to undo the link
    // for both.
    b->RemoveFreeNotification(&a);
    log.clear();
    b.reset();
    // With the link still in place, "A:opRemove B" would follow here.
    EXPECT_EQ(log, QStringList({"~B"}));
}

TEST(Component, NamesMustBeValidIdentifiers)
{
    struct Case {
        QString name;
        bool valid;
    };
    // The empty name is valid, since it means unnamed, and letters beyond ASCII count as letters.
    // A leading digit and a blank, dot or hyphen anywhere are refused.
    const std::vector<Case> cases = {
        {"", true},         {"Button1", true}, {"_tmp", true}, {"Ação", true}, {"x", true},
        {"1Button", false}, {"a b", false},    {"a.b", false}, {"a-b", false}, {" a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // A new component without an owner for each case, so that no duplicate check can interfere
        // with the check of the spelling.
        TComponent component(nullptr);
        if (c.valid) {
            component.SetName(c.name);
            EXPECT_EQ(component.GetName(), c.name);
        } else {
            EXPECT_EQ(MessageOf<EComponentError>([&] { component.SetName(c.name); }),
                      QStringLiteral("\"%1\" não é um nome de componente válido").arg(c.name));
        }
    }
}

TEST(Component, NamesAreUniqueInTheOwnerIgnoringCase)
{
    TComponent owner(nullptr);
    auto* first = new TComponent(&owner);
    first->SetName(QStringLiteral("Button"));
    auto* second = new TComponent(&owner);
    EXPECT_EQ(MessageOf<EComponentError>([&] { second->SetName(QStringLiteral("BUTTON")); }),
              QStringLiteral("Um componente com o nome BUTTON já existe"));
    first->SetName(QStringLiteral("BUTTON")); // its own name in other letters
    EXPECT_EQ(owner.FindComponent(QStringLiteral("button")), first);
    // second is in the list without an accepted name, yet an empty name must not find it.
    EXPECT_EQ(owner.FindComponent(QString()), nullptr);
    EXPECT_EQ(owner.FindComponent(QStringLiteral("Missing")), nullptr);

    // A component of that name cannot move in either; it stays where it was.
    TComponent other(nullptr);
    auto* stranger = new TComponent(&other);
    stranger->SetName(QStringLiteral("button"));
    // The name has to be checked before the component leaves its old owner; otherwise a refused
    // move would leave it with none.
    EXPECT_THROW(owner.InsertComponent(stranger), EComponentError);
    EXPECT_EQ(stranger->GetOwner(), &other);
    stranger->SetName(QStringLiteral("Label"));
    owner.InsertComponent(stranger);
    EXPECT_EQ(stranger->GetOwner(), &owner);
    EXPECT_EQ(other.GetComponentCount(), 0);
    // stranger now belongs to owner, so taking owner in as its component would make each the owner
    // of the other, and neither could be freed in order.
    EXPECT_THROW(stranger->InsertComponent(&owner), EComponentError) << "an owner cycle";
}

// An owner that lets a name stand twice, as an owner may.
class TLenientOwner : public TComponent {
public:
    using TComponent::TComponent;

protected:
    // The empty body drops the owner's veto on names already taken, which is what lets the test
    // below create twins.
    void ValidateRename(TComponent*, const QString&, const QString&) override {}
};

// Owners of many components find them by name without walking them all; the
// answer stays the walk's, the first of the name in the list, as components
// come, go, move and are renamed, two of one name among them.
TEST(Component, FindingByNameAnswersAsAWalkOverTheList)
{
    TLenientOwner owner(nullptr);
    // Indexed by order of creation, not by place in the owner's list. Pointers to freed components
    // stay in the vector, so later steps must not touch c[0] or c[9] once they are deleted.
    std::vector<TComponent*> c;
    // The component joins the list unnamed and is named afterwards, so a lookup has to notice a
    // name given after insertion.
    const auto add = [&](const QString& aName) {
        c.push_back(new TComponent(&owner));
        c.back()->SetName(aName);
    };
    for (int i = 0; i < 40; ++i)
        add(QStringLiteral("C%1").arg(i));
    // Mixes names present from the start, names in other letters, names that come up later and
    // names that are missing at some steps, where the right answer is null.
    const QStringList names = {"C0", "c1", "C2", "C39", "C40", "Twin", "TWIN", "Late", "X", "New7"};
    // Builds the reference answer by a plain walk that stops at the first match ignoring case,
    // then compares pointers. Looking up after each step also makes sure that anything remembered
    // from the step before is put to the test.
    const auto expectWalk = [&](const char* aStep) {
        SCOPED_TRACE(aStep);
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            TComponent* walked = nullptr;
            for (int32_t i = 0; i < owner.GetComponentCount() && !walked; ++i)
                if (SameText(owner.GetComponent(i)->GetName(), name))
                    walked = owner.GetComponent(i);
            EXPECT_EQ(owner.FindComponent(name), walked);
        }
    };
    expectWalk("named");
    c[1]->SetName(QStringLiteral("X"));
    expectWalk("renamed");
    c[2]->SetName(QStringLiteral("c2"));
    expectWalk("renamed in other letters");
    // One goes and one comes, so the count is 40 again and could not by itself reveal the change.
    // "C0" must now give null and "C40" the newcomer.
    delete c[0];
    add(QStringLiteral("C40"));
    expectWalk("one freed, one added");
    // c[5] stands before c[9] in the list, so both spellings of the name must give c[5].
    c[5]->SetName(QStringLiteral("Twin"));
    c[9]->SetName(QStringLiteral("twin"));
    expectWalk("two of one name");
    // Only the order changes here, no name does, and yet the answer for "Twin" moves from c[5] to
    // c[9].
    c[9]->SetComponentIndex(0);
    expectWalk("the later of the two moved first");
    // The answer has to fall back to the twin that is left, c[5], rather than to null.
    delete c[9];
    expectWalk("the first of the two freed");
    c[7]->SetName(QStringLiteral("TWIN"));
    c[5]->SetName(QStringLiteral("Late"));
    expectWalk("one of two renamed");
    // c[3] stands before c[5], which already has this name, so a component renamed later takes
    // over the answer.
    c[3]->SetName(QStringLiteral("Late"));
    c[39]->SetName(QString());
    expectWalk("a name taken again, one given up");
    // Frees from the end until c[1], c[2] and c[3] are left, now named X, c2 and Late.
    while (owner.GetComponentCount() > 3)
        delete owner.GetComponent(owner.GetComponentCount() - 1);
    expectWalk("few left");
    for (int i = 0; i < 40; ++i)
        add(QStringLiteral("New%1").arg(i));
    expectWalk("many again");
}

TEST(Component, ComponentListIndexAndRemoval)
{
    TComponent owner(nullptr);
    std::vector<TComponent*> c;
    for (int i = 0; i < 3; ++i)
        c.push_back(new TComponent(&owner));
    EXPECT_EQ(c[2]->GetComponentIndex(), 2);
    // Positions outside the list are clamped rather than refused: -5 becomes 0, and 99 becomes the
    // last place, 2. The order goes from 0 1 2 to 2 0 1 and back.
    c[2]->SetComponentIndex(-5);
    EXPECT_EQ(owner.GetComponent(0), c[2]);
    c[2]->SetComponentIndex(99);
    EXPECT_EQ(owner.GetComponent(2), c[2]);
    // Reading is strict where moving is lenient: an index equal to the count already raises.
    EXPECT_EQ(MessageOf<EListError>([&] { owner.GetComponent(3); }),
              QStringLiteral("Índice da lista fora dos limites (3)"));
    EXPECT_THROW(owner.GetComponent(-1), EListError);

    owner.RemoveComponent(c[1]);
    // Removing only detaches the component, so from here the test has to free it itself.
    std::unique_ptr<TComponent> released(c[1]);
    EXPECT_EQ(released->GetOwner(), nullptr);
    EXPECT_EQ(released->GetComponentIndex(), -1);
    EXPECT_EQ(owner.GetComponentCount(), 2);
}

// Whoever remembers an owner's list may trust its remembered part as long as
// nothing left or moved: new components only ever come at the end.
TEST(Component, ReshapesOfTheComponentListAreCounted)
{
    TComponent owner(nullptr), other(nullptr);
    uint64_t seen = owner.GetComponentListReshapes();
    // Compares with the last count seen and then moves that mark forward, so each call answers
    // only for the steps since the previous call.
    const auto reshaped = [&] {
        const bool changed = owner.GetComponentListReshapes() != seen;
        seen = owner.GetComponentListReshapes();
        return changed;
    };
    auto* first = new TComponent(&owner);
    auto* second = new TComponent(&owner);
    second->SetName(QStringLiteral("Second"));
    // Appends to the other list, which must leave this owner's count alone.
    other.InsertComponent(new TComponent(nullptr));
    EXPECT_FALSE(reshaped()) << "appended and renamed";
    // second is already at index 1, so nothing moves and remembered positions stay right.
    second->SetComponentIndex(1);
    EXPECT_FALSE(reshaped()) << "left where it was";
    second->SetComponentIndex(0);
    EXPECT_TRUE(reshaped()) << "moved";
    EXPECT_EQ(owner.GetComponent(1), first);
    delete first;
    EXPECT_TRUE(reshaped()) << "freed";
    // The same move is an append for owner but a loss for other, whose single reshape is checked
    // at the end.
    owner.InsertComponent(other.GetComponent(0));
    EXPECT_FALSE(reshaped()) << "taken over at the end";
    other.InsertComponent(second);
    EXPECT_TRUE(reshaped()) << "given to another owner";
    // The component taken over from other is the last one left, so there is something to free.
    owner.DestroyComponents();
    EXPECT_TRUE(reshaped()) << "all freed";
    EXPECT_EQ(other.GetComponentListReshapes(), 1u) << "the owner it left";
}

TEST(Component, StateFlags)
{
    TComponent owner(nullptr);
    auto* child = new TComponent(&owner);
    child->Loading();
    EXPECT_TRUE(child->GetComponentState().Contains(csLoading));
    child->Loaded();
    EXPECT_FALSE(child->GetComponentState().Contains(csLoading));
    child->Updating();
    EXPECT_TRUE(child->GetComponentState().Contains(csUpdating));
    child->Updated();
    // Empty, not merely without csUpdating: no flag of the earlier steps may linger.
    EXPECT_TRUE(child->GetComponentState().Empty());

    // Set on the owner only; the child already in its list has to receive the flag too.
    owner.SetDesigning(true);
    EXPECT_TRUE(child->GetComponentState().Contains(csDesigning));
    auto* late = new TComponent(&owner);
    EXPECT_TRUE(late->GetComponentState().Contains(csDesigning)) << "inserted into a designed owner";
}

TEST(Component, NamePathsAndAssignErrors)
{
    TComponent owner(nullptr);
    auto* host = new TCollectionHost(&owner);
    host->SetName(QStringLiteral("Host"));
    host->GetItems()->Add();
    host->GetItems()->Add();
    EXPECT_EQ(host->GetNamePath(), QStringLiteral("Host"));
    EXPECT_EQ(host->GetItems()->GetNamePath(), QStringLiteral("Host.Items"));
    EXPECT_EQ(host->GetItems()->GetItem(1)->GetNamePath(), QStringLiteral("Host.Items[1]"));
    TTestFont font;
    // Without an owner to start a path from, the class name stands in. The font's own Name
    // property plays no part.
    EXPECT_EQ(font.GetNamePath(), QStringLiteral("TTestFont"));

    TTestWidget widget(nullptr);
    // Neither class knows how to copy the other, so the call ends in the base Assign, which raises
    // with both class names. A null source is reported as nil.
    EXPECT_EQ(MessageOf<EConvertError>([&] { font.Assign(&widget); }),
              QStringLiteral("Não é possível atribuir um TTestWidget a um TTestFont"));
    EXPECT_EQ(MessageOf<EConvertError>([&] { widget.Assign(nullptr); }),
              QStringLiteral("Não é possível atribuir um nil a um TTestWidget"));
}

TEST(Component, ClassesAreFoundByNameAndBuiltThroughTheirClass)
{
    RegisterClasses({TTestWidget::ClassInfo(), TRecorder::ClassInfo()});
    EXPECT_EQ(FindClass(QStringLiteral("ttestwidget")), TTestWidget::ClassInfo());
    EXPECT_EQ(GetClass(QStringLiteral("TComponent")), TComponent::ClassInfo()) << "ancestors come along";
    EXPECT_EQ(GetClass(QStringLiteral("TObject")), nullptr) << "registration stops at TPersistent";
    EXPECT_EQ(GetClass(QStringLiteral("TNothing")), nullptr);
    // FindClass raises for an unknown name where GetClass returns null.
    EXPECT_EQ(MessageOf<EClassNotFound>([] { FindClass(QStringLiteral("TNothing")); }),
              QStringLiteral("Classe TNothing não encontrada"));
    RegisterClass(TTestWidget::ClassInfo()); // again: nothing happens

    TComponent owner(nullptr);
    // The counter is static and runs on across tests, so only the difference from here can be
    // checked.
    const int destroyedBefore = TTestWidget::FDestroyed;
    {
        // The block's end frees scope and with it the component built into it, which the counter
        // then shows.
        TComponent scope(nullptr);
        TComponent* built = CreateComponent(FindClass(QStringLiteral("TTestWidget")), &scope);
        ASSERT_NE(dynamic_cast<TTestWidget*>(built), nullptr);
        EXPECT_EQ(built->ClassName(), QStringLiteral("TTestWidget"));
        EXPECT_EQ(built->GetOwner(), &scope);
    }
    EXPECT_EQ(TTestWidget::FDestroyed, destroyedBefore + 1);

    // TRecorder needs more than an owner; TPersistent is no component.
    EXPECT_THROW(CreateComponent(TRecorder::ClassInfo(), &owner), EComponentError);
    EXPECT_THROW(CreateComponent(TPersistent::ClassInfo(), &owner), EComponentError);
    EXPECT_THROW(CreateComponent(nullptr, &owner), EComponentError);
    EXPECT_EQ(CreateObject(TTestFont::ClassInfo())->ClassName(), QStringLiteral("TTestFont"));
    EXPECT_THROW(CreateObject(TComponent::ClassInfo()), EInvalidOperation);

    // Withdraws one class only; the others registered in the same call stay.
    UnRegisterClass(TRecorder::ClassInfo());
    EXPECT_EQ(GetClass(QStringLiteral("TRecorder")), nullptr);
    EXPECT_EQ(GetClass(QStringLiteral("TTestWidget")), TTestWidget::ClassInfo());
    EXPECT_THROW(RegisterClass(TObject::ClassInfo()), EArgumentException);
}

TEST(Component, AClassOfARegisteredNameIsRefused)
{
    // Another class that calls itself TTestFont.
    static const TClassInfo fake(QStringLiteral("TTestFont"), TPersistent::ClassInfo(), {}, {}, nullptr,
                                 typeid(void));
    // The genuine class comes first and so holds the name. The other has the same name but is a
    // different TClassInfo, and a second registration passes only for the very same one.
    RegisterClass(TTestFont::ClassInfo());
    EXPECT_THROW(RegisterClass(&fake), EFilerError);
    EXPECT_EQ(GetClass(QStringLiteral("TTestFont")), TTestFont::ClassInfo());
}

TEST(Component, ClassesKnowTheirAncestry)
{
    TTestWidgetEx widget(nullptr);
    EXPECT_EQ(widget.ClassType(), TTestWidgetEx::ClassInfo());
    EXPECT_EQ(widget.ClassParent(), TTestWidget::ClassInfo());
    // ClassParent goes up a single step, while InheritsFrom looks through the whole chain up to
    // TObject. Null is no ancestor, and TObject itself has no parent.
    EXPECT_TRUE(widget.InheritsFrom(TComponent::ClassInfo()));
    EXPECT_TRUE(widget.InheritsFrom(TObject::ClassInfo()));
    EXPECT_FALSE(widget.InheritsFrom(TCollection::ClassInfo()));
    EXPECT_FALSE(widget.InheritsFrom(nullptr));
    EXPECT_EQ(TObject::ClassInfo()->ClassParent(), nullptr);
}

TEST(Component, RegistryServesManyThreads)
{
    std::vector<std::thread> threads;
    // Atomic because eight threads add to it; it is read only after the joins.
    std::atomic<int> found = 0;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&found, t] {
            // Odd threads register TTestItem and even ones TOtherItem, while each of them
            // withdraws TOtherItem at i = 0, 50, 100 and 150. Withdrawing a class must leave its
            // ancestors registered, so TCollectionItem has to be found on each pass, 8 * 200 =
            // 1600 times.
            for (int i = 0; i < 200; ++i) {
                RegisterClass(t % 2 ? TTestItem::ClassInfo() : TOtherItem::ClassInfo());
                if (GetClass(QStringLiteral("TCollectionItem")) == TCollectionItem::ClassInfo())
                    ++found;
                if (i % 50 == 0)
                    UnRegisterClass(TOtherItem::ClassInfo());
            }
        });
    // The threads hold a reference to found, and destroying a thread that is not joined would end
    // the program.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(found, 8 * 200);
}
