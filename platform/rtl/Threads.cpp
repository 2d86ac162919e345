#include "platform/rtl/Threads.h"

#include "platform/rtl/Exceptions.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <system_error>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

std::function<void(std::exception_ptr)> ApplicationHandleException;

namespace {

// Taken while the program starts, which happens on the main thread.
const std::thread::id MainThreadId = std::this_thread::get_id();

thread_local TThread* CurrentThreadObject = nullptr;

struct TSyncCall {
    TThread* Thread = nullptr;
    std::function<void()> Method;
    std::shared_ptr<std::promise<void>> Done; // the waiting worker's; null for queued calls
};

void ReportQueuedException(std::exception_ptr error)
{
    if (ApplicationHandleException) {
        ApplicationHandleException(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        qWarning("Queued call failed: %s", e.what());
    } catch (...) {
        qWarning("Queued call failed");
    }
}

void RunCall(TSyncCall& call)
{
    if (call.Done == nullptr) {
        call.Method();
        return;
    }
    try {
        call.Method();
        call.Done->set_value();
    } catch (...) {
        call.Done->set_exception(std::current_exception());
    }
}

// The calls waiting for the main thread.
class TSyncList {
public:
    void Post(TSyncCall call)
    {
        {
            const std::lock_guard lock(FMutex);
            FCalls.push_back(std::move(call));
            FCondition.notify_all();
        }
        WakeEventLoop();
    }

    // Wakes a main thread that drains while it waits for a thread to finish.
    void Wake()
    {
        const std::lock_guard lock(FMutex);
        FCondition.notify_all();
    }

    // Waits until a call is pending or `stop` holds (at most `timeout`), then
    // runs the calls pending at that moment; later arrivals wait for the next
    // drain, so a flood of posts cannot keep the main thread here.
    bool Drain(std::chrono::milliseconds timeout, const std::function<bool()>& stop)
    {
        std::unique_lock lock(FMutex);
        // A wait that has already expired still sleeps for the kernel's timer
        // slack (tens of microseconds), and the engine drains with none at
        // every message it processes.
        if (timeout.count() > 0)
            FCondition.wait_for(lock, timeout, [&] { return !FCalls.empty() || stop(); });
        bool ran = false;
        for (std::size_t n = FCalls.size(); n > 0 && !FCalls.empty(); --n) {
            TSyncCall call = std::move(FCalls.front());
            FCalls.pop_front();
            lock.unlock();
            ran = true;
            RunCall(call);
            lock.lock();
        }
        return ran;
    }

    // Drops the queued calls of a thread object that goes away; synchronised
    // calls stay, their worker is waiting for them.
    void Remove(const TThread* thread)
    {
        const std::lock_guard lock(FMutex);
        std::erase_if(FCalls,
                      [thread](const TSyncCall& c) { return c.Thread == thread && c.Done == nullptr; });
    }

private:
    // Lets the event loop drain when it next runs; one wake-up covers every
    // call that arrives before it runs.
    void WakeEventLoop()
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr || FWakePosted.exchange(true))
            return;
        QMetaObject::invokeMethod(
            app,
            [this] {
                FWakePosted = false;
                DrainFromEventLoop();
            },
            Qt::QueuedConnection);
    }

    // Each failing call is taken off the list, so the retries come to an end.
    static void DrainFromEventLoop()
    {
        if (!TThread::IsMainThread())
            return;
        for (;;) {
            try {
                CheckSynchronize(0);
                return;
            } catch (...) {
                ReportQueuedException(std::current_exception());
            }
        }
    }

    std::mutex FMutex;
    std::condition_variable FCondition;
    std::deque<TSyncCall> FCalls;
    std::atomic<bool> FWakePosted = false;
};

TSyncList& SyncList()
{
    static TSyncList list;
    return list;
}

void CheckMethod(const std::function<void()>& method, const char* where)
{
    if (!method)
        throw EArgumentException(QString::fromLatin1(where) + QStringLiteral(": no method to call"));
}

} // namespace

// ---- TCriticalSection ----

bool TCriticalSection::Reenter()
{
    if (FOwner.load() != std::this_thread::get_id())
        return false;
    ++FDepth;
    return true;
}

void TCriticalSection::Take()
{
    FOwner = std::this_thread::get_id();
    FDepth = 1;
}

void TCriticalSection::Acquire()
{
    if (Reenter())
        return;
    FMutex.lock();
    Take();
}

bool TCriticalSection::TryEnter()
{
    if (Reenter())
        return true;
    if (!FMutex.try_lock())
        return false;
    Take();
    return true;
}

void TCriticalSection::Release()
{
    if (FOwner.load() != std::this_thread::get_id())
        throw EThread(QStringLiteral("TCriticalSection.Release: the lock is not held by this thread"));
    if (--FDepth > 0)
        return;
    FOwner = std::thread::id();
    FMutex.unlock();
}

// ---- TThread ----

TThread::~TThread()
{
    TerminateAndWait();
    // A thread that frees itself has let go of its handle already.
    if (FHandle.joinable())
        FHandle.join();
    SyncList().Remove(this);
}

void TThread::Start()
{
    // The lock keeps the worker from finishing (and freeing itself) before the
    // handle is stored.
    const std::lock_guard lock(FStateMutex);
    if (FStarted)
        throw EThread(QStringLiteral("TThread.Start: the thread has already been started"));
    try {
        FHandle = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        throw EThread(QStringLiteral("TThread.Start: ") + QString::fromLocal8Bit(e.what()));
    }
    FStarted = true;
}

bool TThread::GetFreeOnTerminate() const
{
    const std::lock_guard lock(FStateMutex);
    return FFreeOnTerminate;
}

void TThread::SetFreeOnTerminate(bool value)
{
    const std::lock_guard lock(FStateMutex);
    FFreeOnTerminate = value;
}

std::exception_ptr TThread::GetFatalException() const
{
    const std::lock_guard lock(FStateMutex);
    return FFatalException;
}

void TThread::KeepFatalException(std::exception_ptr error)
{
    const std::lock_guard lock(FStateMutex);
    if (!FFatalException)
        FFatalException = error;
}

void TThread::ApplyPriority()
{
    const TThreadPriority priority = FPriority;
    if (priority == tpIdle) {
        sched_param param{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
    } else if (priority < tpNormal)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), priority == tpLowest ? 19 : 10);
}

void TThread::Run()
{
    CurrentThreadObject = this;
    ApplyPriority();
    try {
        Execute();
    } catch (...) {
        KeepFatalException(std::current_exception());
    }
    try {
        DoTerminate();
    } catch (...) {
        KeepFatalException(std::current_exception());
    }
    bool freeSelf = false;
    {
        const std::lock_guard lock(FStateMutex);
        freeSelf = FFreeOnTerminate;
        if (freeSelf)
            FHandle.detach();
        FFinished = true;
        FFinishedCondition.notify_all();
    }
    // From here on an owner may destroy the object (its destructor joins this
    // thread first); only a thread that frees itself still touches it.
    SyncList().Wake();
    if (freeSelf)
        delete this;
}

void TThread::DoTerminate()
{
    if (OnTerminate)
        Synchronize([this] { OnTerminate(this); });
}

void TThread::TerminateAndWait()
{
    if (CurrentThreadObject == this)
        return;
    Terminate();
    // A queued call that fails while we wait must not end the wait: the worker
    // may still be running on members that are about to be freed.
    for (;;) {
        try {
            AwaitFinish();
            return;
        } catch (...) {
            ReportQueuedException(std::current_exception());
        }
    }
}

void TThread::AwaitFinish()
{
    {
        const std::lock_guard lock(FStateMutex);
        if (!FStarted)
            return;
    }
    if (!IsMainThread()) {
        std::unique_lock lock(FStateMutex);
        FFinishedCondition.wait(lock, [this] { return FFinished.load(); });
        return;
    }
    while (!FFinished)
        SyncList().Drain(std::chrono::hours(1), [this] { return FFinished.load(); });
}

int32_t TThread::WaitFor()
{
    {
        const std::lock_guard lock(FStateMutex);
        if (!FStarted)
            throw EThread(QStringLiteral("TThread.WaitFor: the thread has not been started"));
        if (FFreeOnTerminate)
            throw EThread(QStringLiteral("TThread.WaitFor: a thread that frees itself cannot be waited for"));
    }
    if (CurrentThreadObject == this)
        throw EThread(QStringLiteral("TThread.WaitFor: a thread cannot wait for itself"));
    AwaitFinish();
    // What the thread queued just before it ended has run when the wait is over.
    if (IsMainThread())
        CheckSynchronize(0);
    return FReturnValue;
}

void TThread::Synchronize(TThread* thread, std::function<void()> method)
{
    CheckMethod(method, "TThread.Synchronize");
    if (IsMainThread()) {
        method();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> result = done->get_future();
    SyncList().Post({thread, std::move(method), done});
    result.get();
}

void TThread::Queue(TThread* thread, std::function<void()> method)
{
    if (!IsMainThread()) {
        ForceQueue(thread, std::move(method));
        return;
    }
    CheckMethod(method, "TThread.Queue");
    method();
}

void TThread::ForceQueue(TThread* thread, std::function<void()> method)
{
    CheckMethod(method, "TThread.ForceQueue");
    SyncList().Post({thread, std::move(method), nullptr});
}

TThread* TThread::CurrentThread()
{
    return CurrentThreadObject;
}

bool TThread::IsMainThread()
{
    return std::this_thread::get_id() == MainThreadId;
}

bool CheckSynchronize(int timeoutMs)
{
    if (!TThread::IsMainThread())
        throw EThread(QStringLiteral("CheckSynchronize: called outside the main thread"));
    return SyncList().Drain(std::chrono::milliseconds(std::max(timeoutMs, 0)), [] { return false; });
}

// ---------------------------------------------------------------------------
// TEvent

TEvent::TEvent(bool manualReset, bool initialState) : FManualReset(manualReset), FSignaled(initialState) {}

void TEvent::SetEvent()
{
    {
        const std::lock_guard guard(FMutex);
        FSignaled = true;
    }
    if (FManualReset)
        FCondition.notify_all();
    else
        FCondition.notify_one();
}

void TEvent::ResetEvent()
{
    const std::lock_guard guard(FMutex);
    FSignaled = false;
}

TWaitResult TEvent::WaitFor(int64_t timeoutMs)
{
    std::unique_lock lock(FMutex);
    const auto signaled = [this] { return FSignaled; };
    if (timeoutMs < 0)
        FCondition.wait(lock, signaled);
    else if (timeoutMs == 0 ? !signaled()
                            : !FCondition.wait_for(lock, std::chrono::milliseconds(timeoutMs), signaled))
        return wrTimeout;
    if (!FManualReset)
        FSignaled = false;
    return wrSignaled;
}
