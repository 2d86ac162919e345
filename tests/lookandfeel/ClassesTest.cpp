// Timers on the hidden window, object links and the small routines.

#include "lookandfeel/qaClasses.h"
#include "lookandfeel/qaControls.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// Runs the event loop until done() or the time is up.
bool ProcessUntil(const std::function<bool()>& done, int timeoutMs = 60000)
{
    // The clock bounds the wait: a condition that does not come true makes the caller's
    // expectation fail after timeoutMs rather than hang the run.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so a condition that came true in the last round counts even
    // if the time ran out with it.
    return done();
}

} // namespace

TEST(qaClasses, RangeMiddleRoundsDown)
{
    // The odd sums show the rounding: -3 and 0 give -1.5, which goes down to -2, where plain
    // integer division would give -1. The pair {2, 1} shows that the bounds may come in either
    // order.
    const std::pair<std::pair<int32_t, int32_t>, int32_t> cases[] = {
        {{-2, 1}, -1}, {{2, 1}, 1}, {{0, 0}, 0}, {{-3, 0}, -2}, {{-1, 0}, -1}, {{3, 4}, 3}};
    for (const auto& [bounds, middle] : cases)
        EXPECT_EQ(RangeMiddle(bounds.first, bounds.second), middle) << bounds.first << " " << bounds.second;
    EXPECT_EQ(Sign(0.0), 1);
    EXPECT_EQ(Sign(-0.5), -1);
}

TEST(qaClasses, TimerStartsOnlyWithAHandler)
{
    TqaTimer timer(nullptr);
    EXPECT_TRUE(timer.GetEnabled());
    EXPECT_EQ(timer.GetInterval(), 1000u);
    EXPECT_FALSE(timer.TimerOn());
    int ticks = 0;
    timer.SetInterval(0); // ignored
    EXPECT_EQ(timer.GetInterval(), 1000u);
    timer.SetInterval(10);
    // The timer is enabled and has an interval already, so the handler is the last thing missing
    // and setting it starts the timer with no further call.
    timer.SetOnTimer([&](TObject*) { ++ticks; });
    EXPECT_TRUE(timer.TimerOn());
    EXPECT_TRUE(ProcessUntil([&] { return ticks >= 2; }));
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.TimerOn());
}

TEST(qaClasses, QueuedTickOfAFreedTimerIsDropped)
{
    int ticks = 0;
    auto timer = CreateTimer(1, true, [&](TObject*) { ++ticks; });
    // Read before the reset, since the message has to name the timer after its object is gone.
    const uintptr_t id = timer->EventID();
    // A WM_TIMER already queued when the timer goes.
    PostMessage(qaTimerWindowHandle(), WM_TIMER, id);
    timer.reset();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 0);
}

TEST(qaClasses, MessageWindowSendsAndPosts)
{
    class TRecorder : public TqaMessageWindow {
    public:
        std::vector<uint32_t> Seen;

    protected:
        void WndProc(TMessage& message) override
        {
            Seen.push_back(message.Msg);
            message.Result = 42;
        }
    };
    TRecorder window;
    EXPECT_TRUE(IsMessageWindow(window.GetHandle()));
    EXPECT_EQ(SendMessage(window.GetHandle(), 0x400), 42);
    EXPECT_TRUE(PostMessage(window.GetHandle(), 0x401));
    // SendMessage runs WndProc before it returns, while the posted 0x401 waits for the event loop,
    // so one message is seen here and two after the wait.
    EXPECT_EQ(window.Seen, std::vector<uint32_t>{0x400});
    EXPECT_TRUE(ProcessUntil([&] { return window.Seen.size() == 2; }));
    EXPECT_FALSE(PostMessage(0, 0x402));
    EXPECT_EQ(SendMessage(0, 0x402), 0);
}

TEST(qaClasses, LinksClearedWhenTheObjectGoes)
{
    const int32_t before = qaObjectLinkCount();
    auto* component = new TqaComponent(nullptr);
    TqaObjectLink* link = AddObjectLink(component);
    TqaObjectLink* other = AddObjectLink(component);
    EXPECT_EQ(link->Ref, component);
    delete component; // inside "the call"
    EXPECT_EQ(link->Ref, nullptr);
    EXPECT_EQ(other->Ref, nullptr);
    // The links are cleared by the delete but not freed: each holder still has to remove its own,
    // and the count returns to where it was.
    RemoveObjectLink(link);
    RemoveObjectLink(other);
    EXPECT_EQ(qaObjectLinkCount(), before);
    EXPECT_EQ(AddObjectLink(nullptr), nullptr);
}

namespace {

// Records what its own destructor, the first to run, sees.
class TDestroyingWitness : public TqaComponent {
public:
    TDestroyingWitness(TComponent* owner, bool& seen) : TqaComponent(owner), FSeen(seen) {}
    ~TDestroyingWitness() override { FSeen = IsDestroying(); }

private:
    // A reference to the test's variable, because the answer is read after the object itself is
    // gone.
    bool& FSeen;
};

} // namespace

TEST(qaClasses, DestroyingHoldsInTheDescendantsDestructor)
{
    struct Case {
        const char* road;
        bool byOwner;
    };
    for (const Case& c : {Case{"freed itself", false}, Case{"freed by its owner", true}}) {
        SCOPED_TRACE(c.road);
        bool seen = false;
        auto* owner = new TComponent(nullptr);
        auto* witness = new TDestroyingWitness(c.byOwner ? owner : nullptr, seen);
        if (!c.byOwner)
            delete witness;
        // This delete is the road under test when the owner has the witness; otherwise the witness
        // is gone already and just the owner is cleaned up.
        delete owner;
        EXPECT_TRUE(seen);
    }
}

TEST(qaClasses, ObjectListOwnsWhenAsked)
{
    TqaObjectList list(true);
    auto* a = new TqaComponent(nullptr);
    list.Add(a);
    list.Add(new TqaComponent(nullptr));
    // The result is the index the item had. An object that is not in the list gives -1 and is left
    // alone, which matters below because that one lives on the stack.
    EXPECT_EQ(list.FreeAndRemove(a), 0);
    EXPECT_EQ(list.GetCount(), 1);
    TqaComponent outside(nullptr);
    EXPECT_EQ(list.FreeAndRemove(&outside), -1);
    EXPECT_THROW(list.GetItem(3), EListError);
}
