#pragma once
// Locks and worker threads. Work that a thread hands to the main thread
// (Synchronize, Queue) waits in one process-wide list until the main thread
// drains it with CheckSynchronize: the event loop does so whenever a call
// arrives, and WaitFor does so while it waits, so a worker that synchronises
// while the main thread waits for it cannot deadlock. Without a Qt application
// object the calls wait for an explicit CheckSynchronize.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// A lock the thread that holds it may take again; each Acquire needs its Release.
class TCriticalSection {
public:
    TCriticalSection() = default;
    TCriticalSection(const TCriticalSection&) = delete;
    TCriticalSection& operator=(const TCriticalSection&) = delete;

    void Acquire();
    // Raises EThread when the calling thread does not hold the lock.
    void Release();
    void Enter() { Acquire(); }
    void Leave() { Release(); }
    bool TryEnter();

private:
    bool Reenter();
    void Take();

    std::mutex FMutex;
    std::atomic<std::thread::id> FOwner;
    int FDepth = 0;
};

// Holds a critical section for the lifetime of a scope.
class TCriticalSectionGuard {
public:
    explicit TCriticalSectionGuard(TCriticalSection& lock) : FLock(lock) { FLock.Acquire(); }
    ~TCriticalSectionGuard() { FLock.Release(); }
    TCriticalSectionGuard(const TCriticalSectionGuard&) = delete;
    TCriticalSectionGuard& operator=(const TCriticalSectionGuard&) = delete;

private:
    TCriticalSection& FLock;
};

enum TWaitResult : uint8_t { wrSignaled, wrTimeout, wrAbandoned, wrError };

// Scheduling priority of a worker. On Linux a thread lowers its own priority
// when it starts: tpIdle runs under SCHED_IDLE, tpLowest and tpLower raise
// the thread's own nice value. Raising a priority needs privileges a desktop
// program does not have, so everything above tpNormal runs as tpNormal.
enum TThreadPriority : uint8_t { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// An event of this process that threads wait on: signalled by SetEvent, it
// releases waiters; an automatically resetting event releases one waiter
// and turns unsignalled again, a manual one stays signalled until
// ResetEvent. Nothing outside the process can reach it.
class TEvent {
public:
    TEvent(bool manualReset, bool initialState);
    TEvent(const TEvent&) = delete;
    TEvent& operator=(const TEvent&) = delete;

    void SetEvent();
    void ResetEvent();
    // Waits up to timeoutMs milliseconds (negative: without limit).
    TWaitResult WaitFor(int64_t timeoutMs = -1);

private:
    std::mutex FMutex;
    std::condition_variable FCondition;
    bool FManualReset;
    bool FSignaled;
};

// A worker thread running Execute. The object is created suspended; Start runs
// it. A class that wants to run as soon as it exists calls Start at the end of
// its own constructor: a base constructor cannot start Execute before the
// derived object is complete.
//
// A derived class whose Execute uses its own members calls TerminateAndWait in
// its destructor; the base destructor does so too, but only after the derived
// members are gone.
class TThread {
public:
    TThread() = default;
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Raises EThread when the thread was started before or cannot be created.
    void Start();
    // Asks Execute to end; Execute looks at GetTerminated.
    void Terminate() { FTerminated = true; }
    bool GetTerminated() const { return FTerminated; }
    bool GetFinished() const { return FFinished; }
    // Waits until the thread has ended and answers its return value. On the main
    // thread the pending synchronised calls run meanwhile. Raises EThread for a
    // thread never started, one that frees itself, or a wait on itself.
    int32_t WaitFor();
    bool GetFreeOnTerminate() const;
    // Takes effect when the thread starts.
    TThreadPriority GetPriority() const { return FPriority; }
    void SetPriority(TThreadPriority value) { FPriority = value; }
    // A thread that frees itself deletes its object once Execute and
    // OnTerminate are done; it cannot be waited for.
    void SetFreeOnTerminate(bool value);
    int32_t GetReturnValue() const { return FReturnValue; }
    // What Execute (or OnTerminate) raised, kept when the thread ended; null
    // when it ended normally.
    std::exception_ptr GetFatalException() const;

    // Runs on the main thread after Execute, while the worker waits.
    std::function<void(TThread* sender)> OnTerminate;

    void Synchronize(std::function<void()> method) { Synchronize(this, std::move(method)); }
    void Queue(std::function<void()> method) { Queue(this, std::move(method)); }
    // Runs `method` on the main thread and waits for it; what it raises is
    // raised again here. On the main thread the call runs at once. `thread` may
    // be null for a thread that is not a TThread.
    static void Synchronize(TThread* thread, std::function<void()> method);
    // Posts `method` to the main thread without waiting; calls run in the order
    // posted. On the main thread the call runs at once. Calls a thread queued
    // and that have not run yet are dropped when its object is destroyed.
    static void Queue(TThread* thread, std::function<void()> method);
    // As Queue, but posted on the main thread too, so it never runs at
    // once: it runs at the next drain of the posted calls, by the message
    // loop or by any code that drains them (CheckSynchronize, a WaitFor on
    // the main thread, a stop that waits for a worker), which may come
    // before the code now running has returned. A call that must not run
    // then checks what it depends on still stands.
    static void ForceQueue(TThread* thread, std::function<void()> method);
    // The TThread running the calling code, or null on the main thread and on
    // threads not started by a TThread.
    static TThread* CurrentThread();
    static bool IsMainThread();

protected:
    virtual void Execute() = 0;
    // Calls OnTerminate on the main thread.
    virtual void DoTerminate();
    // Terminates a running thread and waits until it has ended; nothing for a
    // thread not started, already ended, or from the thread itself.
    void TerminateAndWait();
    void SetReturnValue(int32_t value) { FReturnValue = value; }

private:
    void Run();
    void ApplyPriority();
    void KeepFatalException(std::exception_ptr error);
    void AwaitFinish();

    std::thread FHandle;
    mutable std::mutex FStateMutex;
    std::condition_variable FFinishedCondition;
    bool FStarted = false;
    bool FFreeOnTerminate = false;
    std::exception_ptr FFatalException;
    std::atomic<bool> FTerminated = false;
    std::atomic<bool> FFinished = false;
    std::atomic<int32_t> FReturnValue = 0;
    std::atomic<TThreadPriority> FPriority = tpNormal;
};

// Runs the calls that threads handed to the main thread, waiting up to
// `timeoutMs` for one to arrive when none is pending. Answers whether any ran.
// An exception of a queued call passes on to the caller; the calls after it
// stay pending. Raises EThread outside the main thread.
bool CheckSynchronize(int timeoutMs = 0);

// Receives the exceptions of queued calls that ran from the event loop, where
// they cannot pass on; the application installs its handler, which must not
// raise. Without one they are written to the log (EAbort silently dropped).
extern std::function<void(std::exception_ptr)> ApplicationHandleException;
