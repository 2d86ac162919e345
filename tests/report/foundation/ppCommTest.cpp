/*
 * Tests the communicator that report objects derive from, and the parts layered on it: notify
 * links, event delivery, user names and their look-up table, design states, the design event hub,
 * mouse parameters and multicast events. The helper classes override a hook or publish a handler
 * and append what they receive to a string list, and the tests compare whole logs, so order,
 * omissions and repeats all show. Most of the work is on changes made at awkward moments, such as
 * a listener that removes, adds or frees others while an event is being delivered. Components
 * usually belong to a local owner that frees what a test leaves behind, and a log must outlive the
 * components writing to it.
 */
#include "FoundationTestClasses.h"
#include "platform/rtl/StringList.h"
#include "report/foundation/ppDesignEventHub.h"
#include "report/foundation/ppDsIntf.h"
#include "tests/report/foundation/ppDesignerTestSupport.h"
#include "report/foundation/ppMulticast.h"
#include "report/foundation/ppUserNameTable.h"
#include "report/foundation/ppUtils.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

TppEvents AllEvents()
{
    TppEvents events;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int id = 0; id < 256; ++id)
        events.Include(static_cast<uint8_t>(id));
    return events;
}

// A sender with three listeners L1, L2, L3 that want event 13, logging into FLog.
struct TDeliveryFixture {
    // Declared before the owner and therefore destroyed after it, so listeners freed by the owner
    // never outlast their log.
    QStringList FLog;
    TComponent FOwner{nullptr};
    TppCommunicator* FSender = new TppCommunicator(&FOwner);
    // Holds plain pointers; the owner frees the listeners. A test that deletes one itself must not
    // use its entry again unless it sets it to null.
    std::vector<TTestListener*> FListeners;

    TDeliveryFixture()
    {
        for (const char* name : {"L1", "L2", "L3"})
            Listen(AddListener(QString::fromLatin1(name)));
    }
    // Creates and remembers a listener but does not register it; the caller passes it to Listen
    // for that. The order text is empty unless given, which leaves the listener unordered.
    TTestListener* AddListener(const QString& aName, const QString& aOrder = QString())
    {
        auto* listener = new TTestListener(&FOwner, &FLog, aOrder);
        listener->SetName(aName);
        listener->SetEventNotifies({ppevReportStart});
        FListeners.push_back(listener);
        return listener;
    }
    void Listen(TTestListener* aListener) { FSender->AddEventNotify(aListener); }
    // Numbers start at 1 to match the names, so L(2) is the listener L2 at index 1.
    TTestListener* L(int aNumber) { return FListeners[static_cast<std::size_t>(aNumber - 1)]; }
    // Needs a living sender: a test that frees it has to set FSender to null and stop sending.
    void Send() { FSender->SendEventNotify(FSender, ppevReportStart, nullptr); }
};

class TTestDesigned : public TppCommunicator {
    VELMIRA_CLASS(TTestDesigned, TppCommunicator)

public:
    explicit TTestDesigned(TComponent* aOwner) : TppCommunicator(aOwner) {}
    QStringList FChanges;

protected:
    // Records the set exactly as the hook receives it, which shows both when the hook is called
    // and with what.
    void DesignStateChange(const TppDesignStates& aStates) override { FChanges.append(SetToString(aStates)); }
};

VELMIRA_CLASS_INFO(TTestDesigned, table) {}

class TCommTestHub : public TppDesignEventHub {
    VELMIRA_CLASS(TCommTestHub, TppDesignEventHub)

public:
    explicit TCommTestHub(TComponent* aOwner) : TppDesignEventHub(aOwner) {}
    QStringList FMessages;

protected:
    void DesignMessage(TppCommunicator* aSender, int32_t aMsg, TObject*) override
    {
        // Logs the sender's name and the message number, such as "Child:1124".
        FMessages.append(QStringLiteral("%1:%2").arg(aSender->GetName()).arg(aMsg));
    }
};

VELMIRA_CLASS_INFO(TCommTestHub, table) {}

// Receives multicast calls through its published handler.
class TTestHandler : public TppCommunicator {
    VELMIRA_CLASS(TTestHandler, TppCommunicator)

public:
    TTestHandler(TComponent* aOwner, QStringList* aLog, const QString& aName)
        : TppCommunicator(aOwner), FLog(aLog)
    {
        SetName(aName);
    }
    // Writes "receiver<sender", followed by ".property" when the parameters describe a property
    // change. A null sender leaves the part after "<" empty. The sender must be a component, as
    // the cast is unchecked.
    void Changed(TObject* Sender, TObject* aParameters)
    {
        QString text =
            GetName() + QLatin1Char('<') + (Sender ? static_cast<TComponent*>(Sender)->GetName() : "");
        if (auto* params = dynamic_cast<TppPropertyChangeParams*>(aParameters))
            text += QLatin1Char('.') + params->PropertyName;
        FLog->append(text);
        // Runs after the entry is logged, so the log shows this call ahead of whatever the action
        // sets off.
        if (FAction)
            FAction();
    }
    // Published, but with one parameter instead of two, so its signature does not fit a multicast
    // event and adding it must be refused.
    void Wrong(TObject*) {}
    // Finds the code address by name in the class table, so it depends on Changed being registered
    // there.
    TMethod Handler() { return {this, MethodAddress(QStringLiteral("Changed"))}; }
    std::function<void()> FAction;

private:
    QStringList* FLog;
};

VELMIRA_CLASS_INFO(TTestHandler, table)
{
    table.Method("Changed", &TTestHandler::Changed);
    table.Method("Wrong", &TTestHandler::Wrong);
}

// A handler that is a plain component, not a communicator.
class TPlainHandler : public TComponent {
    VELMIRA_CLASS(TPlainHandler, TComponent)

public:
    TPlainHandler() : TComponent(nullptr) {}
    void Changed(TObject*, TObject*) {}
};

VELMIRA_CLASS_INFO(TPlainHandler, table)
{
    table.Method("Changed", &TPlainHandler::Changed);
}

// A sender with a part of its own, as a device is to its publisher.
class TTestDevice : public TppCommunicator {
    VELMIRA_CLASS(TTestDevice, TppCommunicator)

public:
    explicit TTestDevice(TComponent* aOwner) : TppCommunicator(aOwner) {}
    // Belongs to the derived part of the object, so it can be read only as long as that part has
    // not been destroyed.
    QString FKind = QStringLiteral("printer");
};

VELMIRA_CLASS_INFO(TTestDevice, table) {}

// Recognises a device that tells it of its end, as a publisher drops its
// devices: what it heard is "<class>:<kind>".
class TTestPublisher : public TppCommunicator {
    VELMIRA_CLASS(TTestPublisher, TppCommunicator)

public:
    explicit TTestPublisher(TComponent* aOwner) : TppCommunicator(aOwner) {}
    // Logs removals only. The cast succeeds while the device is still whole; once destruction has
    // reached the base class it gives null and the kind stays empty.
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override
    {
        inherited::Notify(aCommunicator, aOperation);
        if (aOperation != ppopRemove)
            return;
        auto* device = dynamic_cast<TTestDevice*>(aCommunicator);
        FHeard.append(aCommunicator->ClassName() + QLatin1Char(':') + (device ? device->FKind : QString()));
    }
    QStringList FHeard;
};

VELMIRA_CLASS_INFO(TTestPublisher, table) {}

} // namespace

TEST(TppCommunicator, AFreedSenderIsStillWholeWhenItsLinksHearOfIt)
{
    // Each case is one way of ending the device, and all must lead to the same notification, sent
    // before any part of the device is torn down.
    struct TCase {
        const char* Name;
        std::function<void(TComponent* aOwner, TTestDevice* aDevice)> Free;
    };
    const std::vector<TCase> cases = {
        {"delete", [](TComponent*, TTestDevice* aDevice) { delete aDevice; }},
        {"unique_ptr",
         [](TComponent* aOwner, TTestDevice* aDevice) {
             // Taking the device from its owner leaves the unique_ptr as its only holder. It is
             // then freed through a pointer to the base class, where the notification must still
             // see a TTestDevice.
             aOwner->RemoveComponent(aDevice);
             std::unique_ptr<TppCommunicator> held(aDevice);
         }},
        {"by its owner", [](TComponent* aOwner, TTestDevice*) { aOwner->DestroyComponents(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TComponent owner(nullptr);
        TTestPublisher publisher(nullptr);
        auto* device = new TTestDevice(&owner);
        // The device is tied to the publisher twice, as an event listener and by a notify link,
        // yet its end must be heard once.
        publisher.AddEventNotify(device);
        device->AddNotify(&publisher);
        c.Free(&owner, device);
        EXPECT_EQ(publisher.FHeard, QStringList({"TTestDevice:printer"}));
        EXPECT_EQ(publisher.GetNotifyCommunicatorCount(), 0);
        // If the freed device were still among the listeners, this send would call into a dead
        // object.
        publisher.SendEventNotify(&publisher, ppevReportStart, nullptr);
    }

    // One that ends without being freed still unlinks itself, though only
    // its base part is left to be recognised by then.
    TTestPublisher publisher(nullptr);
    {
        TTestDevice device(nullptr);
        device.AddNotify(&publisher);
    }
    // ClassName already answers for the base class and the cast to TTestDevice fails, so nothing
    // follows the colon.
    EXPECT_EQ(publisher.FHeard, QStringList({"TppCommunicator:"}));
    EXPECT_EQ(publisher.GetNotifyCommunicatorCount(), 0);
}

TEST(TppCommunicator, NotifyLinksAreMutualAndClearedWhenEitherSideIsFreed)
{
    TComponent owner(nullptr);
    auto* a = new TppCommunicator(&owner);
    auto* b = new TppCommunicator(&owner);
    a->AddNotify(b);
    // Adding the same link again, from either end, must not make a second entry: both counts stay
    // at 1.
    a->AddNotify(b);
    b->AddNotify(a);
    EXPECT_EQ(a->GetNotifyCommunicatorCount(), 1);
    EXPECT_EQ(b->GetNotifyCommunicatorCount(), 1);
    EXPECT_EQ(a->GetNotifyCommunicator(0), b);
    // The link was first made from a, but it can be undone from b, and both sides lose it.
    b->RemoveNotify(a);
    EXPECT_EQ(a->GetNotifyCommunicatorCount(), 0);
    EXPECT_EQ(b->GetNotifyCommunicatorCount(), 0);
    // An index outside the list answers null instead of raising an error.
    EXPECT_EQ(a->GetNotifyCommunicator(0), nullptr);

    std::vector<TppOperationType> heard;
    // Sender is the communicator that owns the handler, here a, while the second argument is the
    // one the news is about, here b.
    a->OnNotify = [&](TObject* Sender, TppCommunicator* aCommunicator, TppOperationType aOperation) {
        EXPECT_EQ(Sender, a);
        EXPECT_EQ(aCommunicator, b);
        heard.push_back(aOperation);
    };
    a->AddNotify(b);
    b->SendNotify(b, ppopDataChange);
    // Freeing b sends ppopRemove to a by itself, after the data change sent explicitly, and takes
    // b from the list of a.
    delete b;
    EXPECT_EQ(heard, std::vector<TppOperationType>({ppopDataChange, ppopRemove}));
    EXPECT_EQ(a->GetNotifyCommunicatorCount(), 0);

    auto* c = new TppCommunicator(&owner);
    c->AddNotify(a);
    a->OnNotify = nullptr;
    delete a;
    EXPECT_EQ(c->GetNotifyCommunicatorCount(), 0);
}

// A band links every draw command of its page: long lists must keep their
// order and answer for each member alike as they grow and shrink.
TEST(TppCommunicator, LongNotifyListsKeepOrderAndMembershipThroughAddsAndRemovals)
{
    TComponent owner(nullptr);
    auto* band = new TppCommunicator(&owner);
    std::vector<TppCommunicator*> linked;
    for (int i = 0; i < 40; ++i) {
        linked.push_back(new TppCommunicator(&owner));
        band->AddNotify(linked.back());
        // The second call for the same object must be ignored, or the count would be 80 instead of
        // 40.
        band->AddNotify(linked.back());
    }
    // Compares position, membership and count with a plain vector kept alongside. A failed ASSERT
    // leaves only this lambda, not the test.
    const auto expectLinks = [&] {
        ASSERT_EQ(band->GetNotifyCommunicatorCount(), static_cast<int32_t>(linked.size()));
        for (int32_t i = 0; i < band->GetNotifyCommunicatorCount(); ++i) {
            EXPECT_EQ(band->GetNotifyCommunicator(i), linked[static_cast<std::size_t>(i)]);
            EXPECT_TRUE(band->IsNotifying(linked[static_cast<std::size_t>(i)]));
        }
    };
    expectLinks();
    // From the end, the front and the middle, down past the short-list size
    // and up again; a removed member is no longer linked and links anew.
    for (const std::size_t at :
         {39, 0, 20, 5, 30, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}) {
        // The list shrinks by one each round, so the modulo keeps the position in range: in the
        // last round 18 are left and 19 becomes 1.
        TppCommunicator* gone = linked[at % linked.size()];
        band->RemoveNotify(gone);
        std::erase(linked, gone);
        EXPECT_FALSE(band->IsNotifying(gone));
        EXPECT_EQ(gone->GetNotifyCommunicatorCount(), 0);
        expectLinks();
        // Linking again puts the object at the end, as push_back does in the vector, and not in
        // its former place.
        band->AddNotify(gone);
        linked.push_back(gone);
        expectLinks();
        band->RemoveNotify(gone);
        linked.pop_back();
        // The object was unlinked just above, so freeing it must leave the band's list as it is.
        delete gone;
    }
    // Walks a copy because the body erases from linked. Seventeen members are left here, and the
    // deletions stop at three.
    for (TppCommunicator* member : std::vector<TppCommunicator*>(linked))
        if (linked.size() > 3) {
            // No RemoveNotify this time: the destructor alone has to take the member from the
            // band's list.
            delete member;
            std::erase(linked, member);
            expectLinks();
        }
}

TEST(TppCommunicator, EventsReachTheListenersThatWantThemInOrder)
{
    TDeliveryFixture f;
    // L1 now wants events 13 and 14, L3 wants only 255, and L2 keeps the fixture's 13. The first
    // log below follows from that: 13 goes to L1 and L2, 14 to L1, 255 to L3.
    f.L(1)->SetEventNotifies({ppevReportStart, ppevReportEnd});
    f.L(3)->SetEventNotifies({255});
    f.Listen(f.L(1)); // a second registration is ignored
    TraParamList params;
    TraParamList* received = nullptr;
    // Sender is the listener whose handler runs, and aCommunicator is the one that sent the event.
    f.L(2)->OnEventNotify = [&](TObject* Sender, TppCommunicator* aCommunicator, int32_t,
                                TraParamList* aParams) {
        EXPECT_EQ(Sender, f.L(2));
        EXPECT_EQ(aCommunicator, f.FSender);
        received = aParams;
    };
    f.FSender->SendEventNotify(f.FSender, ppevReportStart, &params);
    f.FSender->SendEventNotify(f.FSender, ppevReportEnd, nullptr);
    f.FSender->SendEventNotify(f.FSender, 255, nullptr);
    EXPECT_EQ(f.FLog, QStringList({"L1:13", "L2:13", "L1:14", "L3:255"}));
    // L2 hears only the first of the three events, so the later null parameters never overwrite
    // the pointer.
    EXPECT_EQ(received, &params);

    f.FLog.clear();
    // With every id wanted, an id cut down to a byte would show up in the log: 256 would arrive as
    // 0, 300 as 44 and -1 as 255.
    f.L(3)->SetEventNotifies(AllEvents());
    f.FSender->SendEventNotify(f.FSender, 256, nullptr);
    f.FSender->SendEventNotify(f.FSender, 300, nullptr);
    f.FSender->SendEventNotify(f.FSender, -1, nullptr);
    EXPECT_TRUE(f.FLog.isEmpty()) << "ids beyond 0..255 reach nobody";
    EXPECT_TRUE(f.FSender->IsActiveNotify(ppevReportStart));
    EXPECT_TRUE(f.FSender->IsActiveNotify(0));
    EXPECT_FALSE(f.FSender->IsActiveNotify(300));
    EXPECT_FALSE(f.FSender->IsActiveNotify(-1));
    // The sender must notice that wishes changed after registration: nobody wants event 0 any
    // more, but L3 stays linked.
    f.L(3)->SetEventNotifies({});
    EXPECT_FALSE(f.FSender->IsActiveNotify(0));
    EXPECT_EQ(f.FSender->GetNotifyCommunicatorCount(), 3) << "listeners are linked too";

    // L3 now wants nothing, so once L2 is freed only L1 is left to answer the next send.
    delete f.L(2);
    f.Send();
    EXPECT_EQ(f.FLog, QStringList({"L1:13"})) << "a freed listener left the list";
    f.FSender->RemoveEventNotify(f.L(1));
    // RemoveEventNotify also undoes the notify link of L1. Only L3 remains linked.
    EXPECT_EQ(f.FSender->GetNotifyCommunicatorCount(), 1);
    f.FLog.clear();
    f.Send();
    EXPECT_TRUE(f.FLog.isEmpty());
}

TEST(TppCommunicator, ListenersChangingTheListenersDuringDeliveryAreNeitherSkippedNorCalledTwice)
{
    // Setup installs actions that run inside a delivery. Expected is the log of that first send,
    // and ExpectedNext is the log of a second send with whatever actions are still installed.
    struct TCase {
        const char* Name;
        std::function<void(TDeliveryFixture&)> Setup;
        QStringList Expected;
        QStringList ExpectedNext;
        // Listeners of equal order text have no defined order among themselves.
        bool NextInAnyOrder = false;
    };
    const std::vector<TCase> cases = {
        {"L1 leaves",
         [](TDeliveryFixture& f) {
             // L1 leaves from the front, which moves the others up by one. A delivery going by
             // index alone would then skip L2.
             f.L(1)->FAction = [&f](TTestListener* self) { f.FSender->RemoveEventNotify(self); };
         },
         {"L1:13", "L2:13", "L3:13"},
         {"L2:13", "L3:13"}},
        {"L1 removes L2",
         [](TDeliveryFixture& f) {
             // The second send runs the action again, so removing a listener that has already left
             // must do no harm.
             f.L(1)->FAction = [&f](TTestListener*) { f.FSender->RemoveEventNotify(f.L(2)); };
         },
         {"L1:13", "L3:13"},
         {"L1:13", "L3:13"}},
        {"L2 removes L1",
         [](TDeliveryFixture& f) {
             // L1 has had its call but its removal still shifts the list, so L3 is the one that
             // could be missed.
             f.L(2)->FAction = [&f](TTestListener*) { f.FSender->RemoveEventNotify(f.L(1)); };
         },
         {"L1:13", "L2:13", "L3:13"},
         {"L2:13", "L3:13"}},
        {"L1 adds L4",
         [](TDeliveryFixture& f) {
             // A listener added during a delivery waits for the next send. The action clears
             // itself so that the second send does not add another L4.
             f.L(1)->FAction = [&f](TTestListener* self) {
                 self->FAction = nullptr;
                 f.Listen(f.AddListener(QStringLiteral("L4")));
             };
         },
         {"L1:13", "L2:13", "L3:13"},
         {"L1:13", "L2:13", "L3:13", "L4:13"}},
        {"L2 leaves and comes back",
         [](TDeliveryFixture& f) {
             // L2 comes back at the end of the list, behind L3. It must not be called a second
             // time in this send, and the next one runs L1, L3, L2.
             f.L(2)->FAction = [&f](TTestListener* self) {
                 self->FAction = nullptr;
                 f.FSender->RemoveEventNotify(self);
                 f.Listen(self);
             };
         },
         {"L1:13", "L2:13", "L3:13"},
         {"L1:13", "L3:13", "L2:13"}},
        {"L1 adds an ordered listener that sorts the list",
         [](TDeliveryFixture& f) {
             // The order text "a" makes the list sort while it is being walked. The send under way
             // still finishes with L1, L2, L3, and L0 follows the listeners with empty order text
             // from the next send on.
             f.L(1)->FAction = [&f](TTestListener* self) {
                 self->FAction = nullptr;
                 f.Listen(f.AddListener(QStringLiteral("L0"), QStringLiteral("a")));
             };
         },
         {"L1:13", "L2:13", "L3:13"},
         {"L1:13", "L2:13", "L3:13", "L0:13"},
         true},
        {"L1 frees L2",
         [](TDeliveryFixture& f) {
             f.L(1)->FAction = [&f](TTestListener*) {
                 delete f.L(2);
                 // The action stays installed, so the second send deletes this entry again. With
                 // the entry set to null that does nothing.
                 f.FListeners[1] = nullptr;
             };
         },
         {"L1:13", "L3:13"},
         {"L1:13", "L3:13"}},
        {"L2 frees the sender",
         [](TDeliveryFixture& f) {
             // Once the sender is gone, delivery has to stop without touching it: L3 hears
             // nothing. FSender is set to null so that the loop below skips the second send.
             f.L(2)->FAction = [&f](TTestListener*) {
                 delete f.FSender;
                 f.FSender = nullptr;
             };
         },
         {"L1:13", "L2:13"},
         {}},
        {"L1 sends again, and L2 leaves while both sends are under way",
         [](TDeliveryFixture& f) {
             // L1 logs and starts an inner send, which runs L1, L2 and L3, with L2 leaving on the
             // way. The outer send then goes on, finds L2 gone and calls L3, which gives five
             // entries in all.
             f.L(1)->FAction = [&f](TTestListener* self) {
                 self->FAction = nullptr;
                 f.Send();
             };
             f.L(2)->FAction = [&f](TTestListener* self) { f.FSender->RemoveEventNotify(self); };
         },
         {"L1:13", "L1:13", "L2:13", "L3:13", "L3:13"},
         {"L1:13", "L3:13"}},
        {"everyone leaves",
         [](TDeliveryFixture& f) {
             // Each listener removes itself when called, so the list shrinks at every step and is
             // empty at the end, yet all three must have been reached.
             for (int i = 1; i <= 3; ++i)
                 f.L(i)->FAction = [&f](TTestListener* self) { f.FSender->RemoveEventNotify(self); };
         },
         {"L1:13", "L2:13", "L3:13"},
         {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new fixture for each case, as the actions leave listeners removed or freed.
        TDeliveryFixture f;
        c.Setup(f);
        f.Send();
        EXPECT_EQ(f.FLog, c.Expected);
        f.FLog.clear();
        if (f.FSender)
            f.Send();
        if (c.NextInAnyOrder) {
            // Guards the call to last() below, which needs at least one entry.
            ASSERT_FALSE(f.FLog.isEmpty());
            EXPECT_EQ(f.FLog.last(), c.ExpectedNext.last());
            // L0 has just been checked to come last. Sorting both lists then compares the others
            // without regard to their order.
            f.FLog.sort();
            QStringList expected = c.ExpectedNext;
            expected.sort();
            EXPECT_EQ(f.FLog, expected);
        } else {
            EXPECT_EQ(f.FLog, c.ExpectedNext);
        }
    }
}

TEST(TppCommunicator, OrderedListenersAreSortedByTheirOrderText)
{
    QStringList log;
    TComponent owner(nullptr);
    TppCommunicator sender(&owner);
    for (const auto& [name, order] :
         std::vector<std::pair<QString, QString>>{{"B", "b"}, {"E", ""}, {"A", "a"}}) {
        // The listeners are registered as B, E, A. The empty text sorts before "a" and "b", so
        // they are called as E, A, B.
        auto* listener = new TTestListener(&owner, &log, order);
        listener->SetName(name);
        listener->SetEventNotifies({ppevStartPage});
        sender.AddEventNotify(listener);
    }
    sender.SendEventNotify(&sender, ppevStartPage, nullptr);
    EXPECT_EQ(log, QStringList({"E:21", "A:21", "B:21"}));
}

TEST(TppCommunicator, UserNamesAreMadeUniqueAmongTheRoot)
{
    TComponent owner(nullptr);
    auto* first = new TppLabel(&owner);
    auto* second = new TppLabel(&owner);
    auto* third = new TppLabel(&owner);
    auto* fourth = new TppLabel(&owner);
    auto* watcher = new TppCommunicator(&owner);
    std::vector<TppOperationType> heard;
    watcher->OnNotify = [&](TObject*, TppCommunicator*, TppOperationType aOperation) {
        heard.push_back(aOperation);
    };
    // The link lets the watcher hear from the fourth label only, so the names given to the other
    // three do not reach its record.
    fourth->AddNotify(watcher);

    first->SetUserName(QStringLiteral("Label"));
    second->SetUserName(QStringLiteral("Label"));
    // The clash with "Label" is found although the case differs. Number 1 is taken by the second
    // label, so this one gets 2 and keeps its own lower case.
    third->SetUserName(QStringLiteral("label"));
    EXPECT_EQ(first->GetUserName(), QStringLiteral("Label"));
    EXPECT_EQ(second->GetUserName(), QStringLiteral("Label1"));
    EXPECT_EQ(third->GetUserName(), QStringLiteral("label2")) << "names compare ignoring case";
    second->SetUserName(QStringLiteral("Label1"));
    EXPECT_EQ(second->GetUserName(), QStringLiteral("Label1")) << "its own name is no clash";

    // Refused in turn: a name the second label holds, a leading digit, a space, an empty text and
    // letters outside ASCII. The plain "Label" above was numbered on a clash, while "Label1" is
    // turned down as it stands.
    for (const char* refused : {"Label1", "1abc", "Label 2", "", "Ação"}) {
        SCOPED_TRACE(refused);
        fourth->SetUserName(QString::fromUtf8(refused));
        EXPECT_EQ(fourth->GetUserName(), QString());
    }
    // A refused name must not be announced as a change either.
    EXPECT_TRUE(heard.empty());
    fourth->SetUserName(QStringLiteral("Total_2"));
    EXPECT_EQ(fourth->GetUserName(), QStringLiteral("Total_2"));
    EXPECT_EQ(heard, std::vector<TppOperationType>({ppopUserNameChange}));
    EXPECT_EQ(first->FindUserObject(QStringLiteral("TOTAL_2")), fourth);
    EXPECT_EQ(TppCommunicator::FindUserObjectInComponent(QStringLiteral("nobody"), &owner), nullptr);
    // The label's own name counts as valid for itself, while the name held by another label does
    // not.
    EXPECT_TRUE(first->IsValidUserName(QStringLiteral("Label")));
    EXPECT_FALSE(first->IsValidUserName(QStringLiteral("Label1")));
}

TEST(TppCommunicator, DefaultUserNamesComeFromTheComponentName)
{
    TComponent owner(nullptr);
    auto* label = new TppLabel(&owner);
    // The default user name is the component name without its "pp" prefix. A name without the
    // prefix, like "Caption" below, is taken whole.
    label->SetName(QStringLiteral("ppLabel3"));
    EXPECT_EQ(label->GetUserName(), QStringLiteral("Label3")) << "a user name derived from Name follows it";
    EXPECT_EQ(label->GetDefaultUserName(), QStringLiteral("Label3"));
    label->SetName(QStringLiteral("Caption"));
    EXPECT_EQ(label->GetUserName(), QStringLiteral("Caption"));
    label->SetUserName(QStringLiteral("Custom"));
    // The user name no longer matches the one derived from Name, so renaming the component leaves
    // it alone.
    label->SetName(QStringLiteral("ppLabel9"));
    EXPECT_EQ(label->GetUserName(), QStringLiteral("Custom")) << "a chosen user name stays";

    auto* loaded = new TppLabel(&owner);
    loaded->Loading();
    loaded->SetName(QStringLiteral("ppLabel5"));
    EXPECT_EQ(loaded->GetUserName(), QString()) << "while loading only the Name changes";
    // The end of loading fills in the default that was held back, provided no user name has been
    // set by then.
    loaded->Loaded();
    EXPECT_EQ(loaded->GetUserName(), QStringLiteral("Label5"));
    auto* plain = new TTestListener(&owner, nullptr);
    plain->Loading();
    plain->SetName(QStringLiteral("ppPlain"));
    plain->Loaded();
    EXPECT_EQ(plain->GetUserName(), QString()) << "only classes publishing UserName get a default";

    auto* unnamed = new TppLabel(&owner);
    // A label without a Name is numbered from its class. The user names present are "Custom" and
    // "Label5", so 1 is free.
    EXPECT_EQ(unnamed->GetDefaultUserName(), QStringLiteral("Label1"));
    // This label has no owner, so the unique_ptr must free it. Its name is sought among the
    // components beside label, where only ppLabel9 and ppLabel5 are in use.
    const auto fresh = std::make_unique<TppLabel>(nullptr);
    EXPECT_EQ(label->GetValidName(fresh.get()), QStringLiteral("ppLabel1"));
}

TEST(TppCommunicator, RenamingSendsTheNameChangeEvent)
{
    QStringList log;
    TComponent owner(nullptr);
    auto* label = new TppLabel(&owner);
    auto* listener = new TTestListener(&owner, &log);
    listener->SetName(QStringLiteral("L"));
    listener->SetEventNotifies({ppevNameChange});
    label->AddEventNotify(listener);
    label->SetName(QStringLiteral("ppLabel1"));
    // The entry is the listener's name and the number of the event, 111 for ppevNameChange.
    EXPECT_EQ(log, QStringList({"L:111"}));
    // Pasting overrides the rule that loading leaves the user name alone, and the event is sent as
    // well, which makes the second log entry.
    label->DSInclude({pppcPasting});
    label->Loading();
    label->SetName(QStringLiteral("ppLabel2"));
    EXPECT_EQ(label->GetUserName(), QStringLiteral("Label2")) << "pasting renames even while loading";
    EXPECT_EQ(log.size(), 2);
}

TEST(TppCommunicator, NamingRoutines)
{
    TComponent owner(nullptr);
    const QString base = QStringLiteral("ppLabel");
    auto* probe = new TppLabel(&owner);
    EXPECT_EQ(ppGetUniqueName(&owner, base, probe), QStringLiteral("ppLabel1"));
    // Without an owner there is nothing to clash with, so the base comes back without a number.
    EXPECT_EQ(ppGetUniqueName(nullptr, base, probe), base);
    // Of these names 1, 2 and 4 count as taken. ppLabelX has no number and Other7 has another
    // base, so 3 is the first gap, even though a bar code is named ppLabel3.
    for (const char* name : {"ppLabel1", "ppLabel2", "ppLabel4", "ppLabelX", "Other7"})
        (new TppLabel(&owner))->SetName(QString::fromLatin1(name));
    (new Tpp2DBarCode(&owner))->SetName(QStringLiteral("ppLabel3"));
    EXPECT_EQ(ppGetUniqueName(&owner, base, probe), QStringLiteral("ppLabel3"))
        << "other classes do not count";
    // By default the base is compared exactly, and no name starts with "PPLABEL", so 1 is free.
    // The last argument makes the comparison ignore case, which brings back the gap at 3.
    EXPECT_EQ(ppGetUniqueName(&owner, QStringLiteral("PPLABEL"), probe), QStringLiteral("PPLABEL1"));
    EXPECT_EQ(ppGetUniqueName(&owner, QStringLiteral("PPLABEL"), probe, true), QStringLiteral("PPLABEL3"));

    int32_t number = -1;
    auto* named = new TppLabel(&owner);
    named->SetName(QStringLiteral("ppLabel12"));
    EXPECT_TRUE(ppGetNameNumber(base, named, number));
    EXPECT_EQ(number, 12);
    named->SetName(QStringLiteral("ppLabelY"));
    EXPECT_FALSE(ppGetNameNumber(base, named, number));
    // A name without a number also resets the output, which still held 12 from the call before.
    EXPECT_EQ(number, 0);
    EXPECT_EQ(ppComponentNameBase(named), QStringLiteral("ppLabel"));
    EXPECT_EQ(ppUserNameBase(named), QStringLiteral("Label"));
    // A user name may not start with a digit, so the 2 of the class name is spelled out.
    EXPECT_EQ(ppUserNameBase(new Tpp2DBarCode(&owner)), QStringLiteral("TwoDBarCode"));

    struct TCase {
        std::vector<int> Numbers;
        int32_t Expected;
    };
    // The cases cover an empty list, numbers out of order, a gap at the start, a number of two
    // digits and a gap in the middle.
    for (const TCase& c :
         std::vector<TCase>{{{}, 1}, {{3, 1, 2}, 4}, {{2}, 1}, {{10, 1, 2}, 3}, {{1, 2, 4}, 3}}) {
        TStringList list;
        // Padding to eight columns makes text order agree with number order: unpadded, "10" would
        // sort before "2".
        for (int n : c.Numbers)
            list.Add(QStringLiteral("%1").arg(n, 8));
        EXPECT_EQ(ppFirstFreeNumber(list), c.Expected);
    }
}

TEST(TppCommunicator, ChangingOwnerRenamesAClashingUserName)
{
    TComponent first(nullptr), second(nullptr);
    auto* moving = new TppLabel(&first);
    moving->SetUserName(QStringLiteral("Label1"));
    auto* resident = new TppLabel(&second);
    resident->SetUserName(QStringLiteral("Label1"));
    // The name was free under the first owner but is held in the second, so the move has to change
    // it.
    moving->ChangeOwner(&second);
    EXPECT_EQ(moving->GetOwner(), &second);
    EXPECT_EQ(first.GetComponentCount(), 0);
    EXPECT_NE(moving->GetUserName(), QStringLiteral("Label1"));
    // Moving to the present owner must neither insert the label a second time nor lose it.
    moving->ChangeOwner(&second);
    EXPECT_EQ(second.GetComponentCount(), 2);
    // Without an owner nobody else frees the label, hence the delete below.
    moving->ChangeOwner(nullptr);
    EXPECT_EQ(moving->GetOwner(), nullptr);
    delete moving;
}

TEST(TppCommunicator, AUserNameRenamedOnChangingOwnerIsFreeInTheNewOwner)
{
    // The first two names go to the label already in the new owner and the third to the one moving
    // in. Expected is the user name after the move.
    struct TCase {
        const char* ResidentName;
        const char* ResidentUserName;
        const char* MovingUserName;
        const char* Expected;
    };
    const std::vector<TCase> cases = {
        {"", "Other", "Label", "Label"},          // no clash: kept
        {"Label1", "Label", "Label", "Label2"},   // numbered among the new owner's components
        {"", "Label1", "Label1", "Label11"},      // the numbering gives a taken name: next free one
        {"ppLabel1", "Label", "label", "Label1"}, // compared ignoring case
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Expected);
        TComponent first(nullptr), second(nullptr);
        auto* resident = new TppLabel(&second);
        // The component name matters too: in the second case Label1 takes number 1 although the
        // user name is only "Label", so the newcomer gets 2. In the last case ppLabel1 does not
        // block Label1.
        resident->SetName(QString::fromLatin1(c.ResidentName));
        resident->SetUserName(QString::fromLatin1(c.ResidentUserName));
        auto* moving = new TppLabel(&first);
        moving->SetUserName(QString::fromLatin1(c.MovingUserName));
        moving->ChangeOwner(&second);
        EXPECT_EQ(moving->GetUserName(), QString::fromLatin1(c.Expected));
        // Finding the moved label by its name shows that no earlier component in the owner answers
        // to it.
        EXPECT_EQ(TppCommunicator::FindUserObjectInComponent(moving->GetUserName(), &second), moving);
    }
}

namespace {

// A user name computed on every call, never stored (as a band's is).
class TComputedUserName : public TppCommunicator {
public:
    using TppCommunicator::TppCommunicator;
    QString Computed;
    // A change of Computed goes through no setter, so nothing announces it. A look-up has to ask
    // for the name anew instead of relying on a stored one.
    QString GetUserName() const override { return Computed; }
};

}  // namespace

// With a table standing for the owner, every lookup gives what a walk over
// the owner's components gives, as objects come, go, move, are renamed and
// change their computed names.
TEST(TppCommunicator, AUserNameTableAnswersAsAWalkOverTheOwner)
{
    TComponent owner(nullptr), elsewhere(nullptr);
    std::vector<TppLabel*> labels;
    for (int i = 0; i < 12; ++i) {
        // Plain components stand between the labels, so a communicator's position in the owner
        // differs from its place among the communicators.
        new TComponent(&owner);
        labels.push_back(new TppLabel(&owner));
        // The names run from Label1 to Label5 and then repeat. Repeats clash and are refused, so
        // the later labels stay without a user name.
        labels.back()->SetUserName(QStringLiteral("Label%1").arg(i % 5 + 1));
    }
    labels[7]->SetUserName(QStringLiteral("label"));
    auto* computed = new TComputedUserName(&owner);
    // Clashes with labels[1] apart from case. That label stands earlier in the owner and answers
    // for the name until it is renamed.
    computed->Computed = QStringLiteral("LABEL2");
    const QStringList names = {"Label1", "LABEL2", "label3", "Label", "Computed", "Field1", "Field2", "Nobody"};
    // The table serves the owner for as long as it exists. It is declared after the owner and so
    // is destroyed first.
    TppUserNameTable table(&owner);
    // Compares the table, and the look-up that callers use, with a plain walk that stops at the
    // first communicator whose name matches without regard to case.
    const auto expectSameAsWalk = [&](const char* step) {
        SCOPED_TRACE(step);
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            TppCommunicator* viaTable = TppUserNameTable::For(&owner)->Find(name);
            TppCommunicator* walked = nullptr;
            for (int32_t i = 0; i < owner.GetComponentCount() && !walked; ++i)
                if (auto* communicator = dynamic_cast<TppCommunicator*>(owner.GetComponent(i)))
                    walked = ppSameText(communicator->GetUserName(), name) ? communicator : nullptr;
            EXPECT_EQ(viaTable, walked);
            EXPECT_EQ(TppCommunicator::FindUserObjectInComponent(name, &owner), walked);
        }
    };
    expectSameAsWalk("as built");
    // A table answers only for the owner it was made for.
    EXPECT_EQ(TppUserNameTable::For(&elsewhere), nullptr);
    EXPECT_EQ(TppUserNameTable::For(&owner)->Find(QStringLiteral("Label2")), labels[1]);

    // With labels[1] renamed, "LABEL2" must now lead to the object with the computed name.
    labels[1]->SetUserName(QStringLiteral("Field1"));
    expectSameAsWalk("renamed");
    delete labels[0];
    expectSameAsWalk("freed");
    auto* added = new TppLabel(&owner);
    added->SetUserName(QStringLiteral("Field2"));
    expectSameAsWalk("added");
    // One label goes to the front and another to the end, which changes the positions of those
    // between them without any change of name.
    added->SetComponentIndex(0);
    labels[4]->SetComponentIndex(owner.GetComponentCount() - 1);
    expectSameAsWalk("moved");
    labels[6]->ChangeOwner(&elsewhere);
    // The label moved to the front is at 0, so index 1 is a plain component. Its removal shifts
    // the communicators although it has no user name itself.
    delete owner.GetComponent(1);
    expectSameAsWalk("gone to another owner");
    // Label1 is free since labels[0] was deleted. The change of name goes unannounced, and the
    // object moves to the front as well.
    computed->Computed = QStringLiteral("Label1");
    computed->SetComponentIndex(0);
    expectSameAsWalk("computed name changed");
    // One object gone from the middle and one come at the end between two
    // lookups: as many as before, all of them after the gap in new places.
    for (int32_t i = 0; i < owner.GetComponentCount(); ++i)
        if (!dynamic_cast<TppCommunicator*>(owner.GetComponent(i))) {
            // The loop must end here, since the deletion has shifted the components it is counting
            // through.
            delete owner.GetComponent(i);
            break;
        }
    (new TppLabel(&owner))->SetUserName(QStringLiteral("Nobody"));
    expectSameAsWalk("one gone, one come");
    // Taken over without being renamed, an object may bring a name that is
    // taken already: the first in the owner's order answers for it.
    auto* twin = new TppLabel(&elsewhere);
    twin->SetUserName(QStringLiteral("Field2"));
    // InsertComponent does not rename as ChangeOwner does. The label added earlier stands near the
    // front and keeps answering for "Field2".
    owner.InsertComponent(twin);
    expectSameAsWalk("a name twice");
    // Fields named one after another, as a pipeline names them.
    for (int i = 0; i < 5; ++i) {
        auto* field = new TppLabel(&owner);
        // labels[1] already holds "Field1", so each of these calls meets a clash and has to search
        // names while the table is in use.
        field->SetUserName(QStringLiteral("Field1"));
    }
    expectSameAsWalk("numbered while the table stands");
}

TEST(TppCommunicator, NamingWithoutAComponentIsRefused)
{
    TppLabel label(nullptr);
    // Looking for a name without a component simply finds nothing, whereas making a name for no
    // component is an error.
    EXPECT_EQ(TppCommunicator::FindUserObjectInComponent(QStringLiteral("Label"), nullptr), nullptr);
    EXPECT_THROW(label.GetUniqueUserName(nullptr), EArgumentException);
    EXPECT_THROW(label.GetValidName(nullptr), EArgumentException);
}

TEST(TppCommunicator, DesignStateAndHooks)
{
    TComponent owner(nullptr);
    auto* designed = new TTestDesigned(&owner);
    // The hook runs only when the state really changes, and it gets the whole set that was passed
    // in. Including pppcDesigning again is silent, while excluding pppcLoading reports pppcEmpty
    // too, although that was never set.
    designed->DSInclude({pppcDesigning, pppcLoading});
    designed->DSInclude({pppcDesigning});
    designed->DSExclude({pppcLoading, pppcEmpty});
    designed->DSExclude({pppcEmpty});
    EXPECT_EQ(designed->FChanges, QStringList({"pppcDesigning,pppcLoading", "pppcLoading,pppcEmpty"}));
    EXPECT_EQ(designed->GetDesignState(), TppDesignStates({pppcDesigning}));

    EXPECT_EQ(designed->GetFormDesigner(), nullptr);
    auto* child = new TTestRelative(&owner);
    auto* parent = new TTestRelative(&owner);
    child->SetParent(parent);
    // A designer whose methods do nothing. The test needs only its address, to see which designer
    // is found.
    class TForm : public TppFormDesigner {
    public:
        TComponent* CreateComponent(TComponentClass, TComponent*, int32_t, int32_t, int32_t, int32_t) override
        {
            return nullptr;
        }
        void GetComponentNames(TClass, const std::function<void(const QString&)>&) override {}
        bool MethodExists(const QString&) override { return false; }
        void Modified() override {}
        void Revert(TPersistent*, const TPropInfo*) override {}
        TMethod GetMethodAddress(const QString&) override { return {}; }
        TComponent* GetComponent(const QString&) override { return nullptr; }
        TMethod CreateMethod(const QString&, const std::type_info&) override { return {}; }
        void GetMethods(const std::type_info&, const std::function<void(const QString&)>&) override {}
        QString UniqueName(const QString& aBaseName) override { return aBaseName; }
    } form;
    parent->SetComponentDesigner(std::make_shared<TTestComponentDesigner>(&form));
    EXPECT_EQ(child->GetFormDesigner(), &form) << "taken from the parent";
    EXPECT_NE(parent->GetComponentDesigner(), nullptr);
}

TEST(TppCommunicator, TheDesignEventHubHearsChangesAndRoutesMessages)
{
    QStringList log;
    TComponent owner(nullptr);
    auto* hub = new TCommTestHub(&owner);
    auto* parent = new TTestRelative(&owner);
    auto* child = new TTestRelative(&owner);
    auto* label = new TppLabel(&owner);
    parent->SetName(QStringLiteral("Parent"));
    child->SetName(QStringLiteral("Child"));
    child->SetParent(parent);

    // An object of the wrong type is refused before anything is stored, so the hub is still null
    // afterwards.
    EXPECT_THROW(parent->SetDesignEventHub(label), EFolioforgeError);
    EXPECT_EQ(parent->GetDesignEventHub(), nullptr);
    parent->SetDesignEventHub(hub);
    EXPECT_EQ(child->GetDesignEventHub(), hub) << "the hub of the top-most parent";
    // Only the parent is linked to the hub. The child reaches it by way of its parent.
    EXPECT_EQ(hub->GetNotifyCommunicatorCount(), 1);
    // Reads the text of the error. That the call throws has been shown above, as this block would
    // pass even if nothing were thrown.
    try {
        parent->SetDesignEventHub(label);
    } catch (const EFolioforgeError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TppCommunicator.SetDesignEventHub: Value must be of type "
                                              "TppDesignEventHub"));
    }
    EXPECT_EQ(parent->GetDesignEventHub(), hub) << "the previous hub stays";

    auto* handler = new TTestHandler(&owner, &log, QStringLiteral("H"));
    // The same handler serves both events. In the log, entries from before a change carry the
    // property name and those from after it do not.
    hub->GetBeforePropertyChange().AddNotify(handler->Handler());
    hub->GetAfterPropertyChange().AddNotify(handler->Handler());
    child->BeforePropertyChange(QStringLiteral("Position"));
    EXPECT_EQ(hub->GetPropertyChangeParams().Component, child);
    child->PropertyChange(); // the after-change event fires for the child and then its parent
    EXPECT_EQ(log, QStringList({"H<Child.Position", "H<Child", "H<Parent"}));

    // Of these four messages only 1124 and 1156 are passed on to the hub. The other two are
    // dropped without an error.
    child->SendDesignMessage(1124, 0, nullptr);
    child->SendDesignMessage(1130, 0, nullptr);
    child->SendDesignMessage(1156, 0, nullptr);
    child->SendDesignMessage(2000, 0, nullptr);
    EXPECT_EQ(hub->FMessages, QStringList({"Child:1124", "Child:1156"}));
    EXPECT_FALSE(TppDesignEventHub::IsRoutedMessage(1123));
    EXPECT_TRUE(TppDesignEventHub::IsRoutedMessage(1151));

    delete hub;
    EXPECT_EQ(parent->GetDesignEventHub(), nullptr) << "a freed hub is forgotten";
    // With the hub gone there is nowhere to route the message, and sending it must do nothing.
    child->SendDesignMessage(1124, 0, nullptr);
}

TEST(TppMouseEventParams, CarryTheButtonShiftStateAndPositionOfEachMouseEvent)
{
    TppMouseEventParams params(mbRight, {ssShift}, -3, 40);
    EXPECT_EQ(params.GetButton(), mbRight);
    EXPECT_EQ(params.GetShift(), TShiftState({ssShift}));
    EXPECT_EQ(params.GetCursorPos(), (TPoint{-3, 40}));

    // Update replaces the button, shift state and both coordinates together, so nothing of the
    // previous event may remain.
    params.Update(mbMiddle, {ssCtrl, ssMiddle}, 7, -8);
    EXPECT_EQ(params.GetButton(), mbMiddle);
    EXPECT_EQ(params.GetShift(), TShiftState({ssCtrl, ssMiddle}));
    EXPECT_EQ(params.GetX(), 7);
    EXPECT_EQ(params.GetY(), -8);
    EXPECT_EQ(params.GetCursorPos(), (TPoint{7, -8}));

    // Only X changes here, so the cursor position must combine the new 100 with the -8 kept from
    // the update.
    params.SetX(100);
    params.SetShift({});
    EXPECT_EQ(params.GetCursorPos(), (TPoint{100, -8})) << "the cursor position follows X and Y";
    EXPECT_TRUE(params.GetShift().Empty());
    EXPECT_TRUE(params.InheritsFrom(TObject::ClassInfo()));
}

TEST(TppMulticastEvent, CallsEachHandlerOnceInOrder)
{
    QStringList log;
    TComponent owner(nullptr);
    auto* a = new TTestHandler(&owner, &log, QStringLiteral("A"));
    auto* b = new TTestHandler(&owner, &log, QStringLiteral("B"));
    auto* c = new TTestHandler(&owner, &log, QStringLiteral("C"));
    TppMulticastEvent event;
    EXPECT_TRUE(event.GetEmpty());
    event.AddNotify(a->Handler());
    event.AddNotify(b->Handler());
    // A handler already listed is neither added again nor moved. The list goes from A, B to C, A,
    // B, and the second attempt to prepend B leaves it so.
    event.AddNotify(a->Handler());
    event.PrependNotify(c->Handler());
    event.PrependNotify(b->Handler());
    event.Notify(a, nullptr);
    EXPECT_EQ(log, QStringList({"C<A", "A<A", "B<A"}));

    log.clear();
    // C is called first and removes A, whose turn is still to come in the same call.
    c->FAction = [&] { event.RemoveNotify(a->Handler()); };
    event.Notify(nullptr, nullptr);
    EXPECT_EQ(log, QStringList({"C<", "B<"})) << "a handler removed meanwhile is not called";

    log.clear();
    c->FAction = nullptr;
    delete b;
    event.Notify(nullptr, nullptr);
    EXPECT_EQ(log, QStringList({"C<"})) << "a freed listener's handlers are dropped";
    // The cast selects the form that takes an object and drops its handlers, instead of the one
    // that takes a single method.
    event.RemoveNotify(static_cast<TObject*>(c));
    EXPECT_TRUE(event.GetEmpty());
    EXPECT_THROW(event.AddNotify({c, c->MethodAddress(QStringLiteral("Wrong"))}), EPropertyError);
    // The refused handler must not be left in the list after the error.
    EXPECT_TRUE(event.GetEmpty());
}

TEST(TppMulticastEvent, HandlersOfPlainComponentsAreDroppedWhenTheyAreFreed)
{
    TppMethodPointerList list(nullptr);
    auto plain = std::make_unique<TPlainHandler>();
    const TMethod method{plain.get(), plain->MethodAddress(QStringLiteral("Changed"))};
    list.Add(method);
    // The method is already listed, so prepending it adds nothing and the count stays at 1.
    list.Prepend(method);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.IndexOf(method), 0);
    EXPECT_EQ(list.GetMethodForIndex(0), method);
    plain.reset();
    EXPECT_EQ(list.GetCount(), 0) << "the free notification dropped the handler";

    QStringList log;
    TTestHandler handler(nullptr, &log, QStringLiteral("H"));
    list.Add(handler.Handler());
    list.Remove(handler.Handler());
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.IndexOf(handler.Handler()), -1);
    auto other = std::make_unique<TPlainHandler>();
    // Both classes publish a method called Changed with the same parameters, but this address
    // belongs to TTestHandler and is not in the table of the object it is paired with.
    EXPECT_THROW(list.Add({other.get(), handler.Handler().Code}), EPropertyError)
        << "the method must be one of the object's";
}

namespace {

// Asks, as each component comes and goes (half built, half torn down), what
// ppCommunicatorOf and dynamic_cast make of it.
class TCastWatcher : public TComponent {
public:
    TCastWatcher() : TComponent(nullptr) {}
    // Called when a component joins the owner and again when it leaves. In both cases it may be
    // only partly a member of its class, and both answers are taken at that very moment.
    void Notification(TComponent* aComponent, TOperation aOperation) override
    {
        TComponent::Notification(aComponent, aOperation);
        Answers.push_back({ppCommunicatorOf(aComponent), dynamic_cast<TppCommunicator*>(aComponent)});
    }
    std::vector<std::pair<TppCommunicator*, TppCommunicator*>> Answers;
};

} // namespace

TEST(TppCommunicator, ItsCastOfAComponentAnswersAsDynamicCastAtEveryStageOfItsLife)
{
    TCastWatcher owner;
    QStringList log;
    std::vector<std::unique_ptr<TComponent>> components;
    // The second round brings the same classes again, so answers given for a class seen before are
    // checked as well.
    for (int round = 0; round < 2; ++round) {
        components.push_back(std::make_unique<TComponent>(&owner));
        components.push_back(std::make_unique<TTestHandler>(&owner, &log, QStringLiteral("H%1").arg(round)));
        components.push_back(std::make_unique<TPlainHandler>());
        // This class takes no owner in its constructor, so it is inserted by hand and is already
        // complete when the watcher hears of it.
        owner.InsertComponent(components.back().get());
        components.push_back(std::make_unique<TTestDevice>(&owner));
    }
    for (const auto& component : components) {
        const TComponent* constant = component.get();
        EXPECT_EQ(ppCommunicatorOf(component.get()), dynamic_cast<TppCommunicator*>(component.get()));
        EXPECT_EQ(ppCommunicatorOf(constant), dynamic_cast<const TppCommunicator*>(constant));
    }
    // Without this check, a cast that answered null for everything could agree with a test holding
    // no communicators.
    EXPECT_NE(ppCommunicatorOf(components[1].get()), nullptr);
    // Frees the components while the watcher still exists, so that it hears each of them leave.
    components.clear();
    EXPECT_EQ(ppCommunicatorOf(static_cast<TComponent*>(nullptr)), nullptr);
    // Two rounds of four components, each heard once on coming and once on going, make sixteen.
    ASSERT_EQ(owner.Answers.size(), 16u);
    for (const auto& [cached, cast] : owner.Answers)
        EXPECT_EQ(cached, cast);
}
