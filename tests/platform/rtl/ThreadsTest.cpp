/*
 * Exercises the thread class, the critical section and the calls that worker threads hand to the
 * main thread. The tests run on the main thread, and such calls run there when it waits in
 * WaitFor, calls CheckSynchronize or turns the Qt event loop. TBodyThread lets a test give the
 * thread's work as a lambda. Plain captured variables are read only after a wait, a join or a
 * drain that follows their last write, and new tests must keep to that order.
 */
#include "platform/rtl/Threads.h"

#include "platform/rtl/Exceptions.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A thread running the given body.
class TBodyThread : public TThread {
public:
    using TBody = std::function<void(TBodyThread&)>;
    explicit TBodyThread(TBody body) : FBody(std::move(body)) { ++Alive; }
    ~TBodyThread() override
    {
        // This must happen here and not only in a base destructor: Execute uses FBody, which is
        // destroyed as soon as this destructor's body ends.
        TerminateAndWait();
        --Alive;
    }
    using TThread::SetReturnValue;

    // Counts existing objects, started or not. It is atomic because a thread that frees itself can
    // lower it while the main thread polls.
    static inline std::atomic<int> Alive = 0;

protected:
    void Execute() override { FBody(*this); }

private:
    TBody FBody;
};

// Drains on the main thread until `done` holds; false when it took too long.
bool DrainUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Runs the posted calls; without it a worker blocked in Synchronize could not go on and
        // the condition might never hold.
        CheckSynchronize(10);
    }
    return true;
}

// Needs a second thread because the lock is reentrant, so its owner would get it again. A lock
// obtained is given back at once, and the join makes the result ready to read.
bool TriesFromAnotherThread(TCriticalSection& lock)
{
    bool got = false;
    std::thread([&] {
        got = lock.TryEnter();
        if (got)
            lock.Leave();
    }).join();
    return got;
}

} // namespace

TEST(Threads, CriticalSectionIsReentrantAndExclusive)
{
    TCriticalSection lock;
    // The holds count up to 3 with TryEnter and the guard, then fall to 2, 1 and 0 through the
    // guard's end, Leave and Release. Other threads get in only at 0, and one more Release raises.
    lock.Enter();
    EXPECT_TRUE(lock.TryEnter());
    {
        const TCriticalSectionGuard guard(lock);
        EXPECT_FALSE(TriesFromAnotherThread(lock));
    }
    lock.Leave();
    EXPECT_FALSE(TriesFromAnotherThread(lock));
    lock.Release();
    EXPECT_TRUE(TriesFromAnotherThread(lock));
    EXPECT_THROW(lock.Release(), EThread);

    int counter = 0;
    // The counter is a plain int, so updates lost through a failing lock would leave the total
    // below 2 * 20000.
    const auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            const TCriticalSectionGuard outer(lock);
            const TCriticalSectionGuard inner(lock);
            ++counter;
        }
    };
    std::thread first(work);
    std::thread second(work);
    first.join();
    second.join();
    EXPECT_EQ(counter, 40000);
}

TEST(Threads, SynchronizeWhileTheMainThreadWaitsRunsOnTheMainThread)
{
    const std::thread::id mainId = std::this_thread::get_id();
    std::thread::id ranOn;
    TThread* currentInside = nullptr;
    TThread* terminateSender = nullptr;
    bool terminateOnMain = false;
    TBodyThread thread([&](TBodyThread& self) {
        currentInside = TThread::CurrentThread();
        self.Synchronize([&] { ranOn = std::this_thread::get_id(); });
        self.SetReturnValue(42);
    });
    // Set before Start, because the thread may end at any moment after it.
    thread.OnTerminate = [&](TThread* sender) {
        terminateSender = sender;
        terminateOnMain = TThread::IsMainThread();
    };
    thread.Start();
    // The worker blocks in Synchronize until its call has run, so WaitFor must run posted calls
    // while waiting, or both threads would wait for each other.
    EXPECT_EQ(thread.WaitFor(), 42);
    EXPECT_EQ(ranOn, mainId);
    EXPECT_EQ(currentInside, &thread);
    EXPECT_EQ(terminateSender, &thread);
    EXPECT_TRUE(terminateOnMain);
    EXPECT_TRUE(thread.GetFinished());
    EXPECT_FALSE(thread.GetFatalException());
    EXPECT_TRUE(TThread::IsMainThread());
    EXPECT_EQ(TThread::CurrentThread(), nullptr);
}

TEST(Threads, ExceptionsReturnToTheThreadThatCaused)
{
    QString caughtInWorker;
    TBodyThread thread([&](TBodyThread& self) {
        try {
            // This exception is thrown on the main thread, inside WaitFor, and must come back out
            // of Synchronize in the worker.
            self.Synchronize([] { throw EConvertError(QStringLiteral("not a number")); });
        } catch (const EConvertError& e) {
            caughtInWorker = e.Message();
        }
        throw EInOutError(QStringLiteral("disk full"));
    });
    thread.Start();
    EXPECT_NO_THROW(thread.WaitFor());
    EXPECT_EQ(caughtInWorker, QStringLiteral("not a number"));
    // Stops the test if no exception was kept, since rethrowing a null exception_ptr is undefined.
    ASSERT_TRUE(thread.GetFatalException());
    try {
        std::rethrow_exception(thread.GetFatalException());
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("disk full"));
    } catch (...) {
        ADD_FAILURE() << "the fatal exception changed its class";
    }

    // A failing OnTerminate is kept the same way.
    TBodyThread quiet([](TBodyThread&) {});
    quiet.OnTerminate = [](TThread*) { throw EAbort(QStringLiteral("stop")); };
    quiet.Start();
    quiet.WaitFor();
    EXPECT_THROW(std::rethrow_exception(quiet.GetFatalException()), EAbort);

    // On the main thread the call runs at once and its exception passes straight on.
    EXPECT_THROW(TThread::Synchronize(nullptr, [] { throw EAbort(QStringLiteral("x")); }), EAbort);
}

TEST(Threads, QueuedCallsRunInOrder)
{
    std::vector<int> order;
    TBodyThread thread([&](TBodyThread& self) {
        self.Queue([&] { order.push_back(1); });
        self.Queue([&] { order.push_back(2); });
        // Synchronize shares the queue with Queue, so 1 and 2 run before 3. All of them run on the
        // main thread, so the vector needs no lock.
        self.Synchronize([&] { order.push_back(3); });
        self.Queue([&] { order.push_back(4); });
        TThread::Queue(nullptr, [&] { order.push_back(5); });
    });
    thread.Start();
    thread.WaitFor();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
    // WaitFor has also run 4 and 5, posted just before the thread ended, so nothing is left.
    EXPECT_FALSE(CheckSynchronize());

    // From the main thread a queued call runs at once; a forced one waits
    // for the next drain, after the code that posted it.
    TThread::ForceQueue(nullptr, [&] { order.push_back(-1); });
    TThread::Queue(nullptr, [&] { order.push_back(6); });
    EXPECT_EQ(order.back(), 6);
    EXPECT_TRUE(CheckSynchronize());
    EXPECT_EQ(order.back(), -1);
    // Removes the -1 so that 6 is last again for the checks below.
    order.pop_back();

    // A failing queued call reaches the drain's caller; the call after it waits
    // for the next drain.
    std::thread([&] {
        TThread::Queue(nullptr, [] { throw EConvertError(QStringLiteral("bad")); });
        TThread::Queue(nullptr, [&] { order.push_back(7); });
    }).join();
    EXPECT_THROW(CheckSynchronize(), EConvertError);
    EXPECT_EQ(order.back(), 6);
    EXPECT_TRUE(CheckSynchronize());
    EXPECT_EQ(order.back(), 7);
}

TEST(Threads, ForeignThreadSynchronizesThroughCheckSynchronize)
{
    bool ranOnMain = false;
    std::atomic<bool> done = false;
    std::thread foreign([&] {
        TThread::Synchronize(nullptr, [&] { ranOnMain = TThread::IsMainThread(); });
        done = true;
    });
    // The drain must come before the join: joining first would block the main thread while the
    // other waits for it.
    EXPECT_TRUE(DrainUntil([&] { return done.load(); }));
    foreign.join();
    EXPECT_TRUE(ranOnMain);

    bool refused = false;
    std::thread([&] {
        // Caught inside the thread, because an exception leaving a std::thread function ends the
        // program.
        try {
            CheckSynchronize();
        } catch (const EThread&) {
            refused = true;
        }
    }).join();
    EXPECT_TRUE(refused);
}

TEST(Threads, EventLoopRunsPendingCalls)
{
    bool ranOnMain = false;
    TBodyThread thread(
        [&](TBodyThread& self) { self.Synchronize([&] { ranOnMain = TThread::IsMainThread(); }); });
    thread.Start();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Neither WaitFor nor CheckSynchronize is called before the thread has finished, so the event
    // loop alone must run the call.
    while (!thread.GetFinished() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(thread.GetFinished());
    EXPECT_TRUE(ranOnMain);
    thread.WaitFor();
}

TEST(Threads, ThreadThatFreesItselfLeavesNothingBehind)
{
    // Holds the thread in its body until WaitFor has been refused; otherwise the object could
    // already be gone at that call.
    std::atomic<bool> go = false;
    bool terminated = false;
    auto thread = std::make_unique<TBodyThread>([&](TBodyThread&) {
        while (!go)
            std::this_thread::sleep_for(1ms);
    });
    thread->SetFreeOnTerminate(true);
    thread->OnTerminate = [&](TThread*) { terminated = true; };
    TBodyThread* running = thread.release(); // from here on it owns itself
    running->Start();
    EXPECT_THROW(running->WaitFor(), EThread);
    go = true;
    // The pointer may dangle once the flag is set, so the counter is watched instead.
    EXPECT_TRUE(DrainUntil([&] { return TBodyThread::Alive == 0; }));
    EXPECT_TRUE(terminated);

    // A call queued by a thread object that is gone never runs.
    bool ran = false;
    auto queuing = std::make_unique<TBodyThread>([&](TBodyThread& self) { self.Queue([&] { ran = true; }); });
    queuing->SetFreeOnTerminate(true);
    queuing.release()->Start();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Sleeps without draining, so the queued call is still waiting when its thread object goes
    // away.
    while (TBodyThread::Alive > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(TBodyThread::Alive, 0);
    CheckSynchronize();
    EXPECT_FALSE(ran);
}

TEST(Threads, MisuseRaisesClearErrors)
{
    TBodyThread idle([](TBodyThread&) {});
    EXPECT_THROW(idle.WaitFor(), EThread);
    // An empty function is refused at the call and not only when the queue is drained.
    EXPECT_THROW(TThread::Synchronize(nullptr, {}), EArgumentException);
    EXPECT_THROW(TThread::Queue(nullptr, {}), EArgumentException);

    bool selfWaitRefused = false;
    TBodyThread waiter([&](TBodyThread& self) {
        try {
            // A thread waiting for itself would never finish, so this must raise.
            self.WaitFor();
        } catch (const EThread&) {
            selfWaitRefused = true;
        }
    });
    waiter.Start();
    // A second Start is refused whether or not the first run is already over.
    EXPECT_THROW(waiter.Start(), EThread);
    waiter.WaitFor();
    EXPECT_TRUE(selfWaitRefused);

    // Destroying a running thread terminates it and waits.
    auto endless = std::make_unique<TBodyThread>([](TBodyThread& self) {
        while (!self.GetTerminated())
            std::this_thread::sleep_for(1ms);
    });
    endless->Start();
    // The body loops until it sees the terminate flag, so this returns only because the destructor
    // sets the flag before waiting.
    endless.reset();
    // The two left are idle and waiter, which live until the test ends.
    EXPECT_EQ(TBodyThread::Alive, 2);
}
