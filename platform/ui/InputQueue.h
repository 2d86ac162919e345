#pragma once
// The input of a modal loop that reads the queue itself (a menu, a drag):
// while a TInputQueue exists, the mouse and keyboard input the window
// system delivers is held back in arrival order instead of reaching the
// windows. The loop peeks at the next input without removing it, removes
// it, dispatches it to its window as if it had arrived normally, or leaves
// it: what is still held when the queue ends is delivered afterwards (a
// press outside a menu then reaches the window under it). Everything that
// is not input (paints, timers, posted messages) runs as usual while the
// loop waits.

#include "platform/ui/Forms.h"

#include <deque>
#include <memory>

class TInputQueue {
public:
    TInputQueue();
    ~TInputQueue();
    TInputQueue(const TInputQueue&) = delete;
    TInputQueue& operator=(const TInputQueue&) = delete;

    // The next input without removing it; handles pending events first
    // when none is held. False when there is none.
    bool PeekMessage(TMsg& msg);
    // Drops the next input.
    void RemoveMessage();
    // Moves the next input behind the others held: delivered after them.
    void DeferMessage();
    // How many inputs are held.
    size_t HeldCount() const { return FHeld.size(); }
    // Delivers msg (the input just removed) to its window.
    void DispatchMessage(const TMsg& msg);
    // A key down removed and not consumed types its characters: they come
    // next, as WM_CHAR (WM_SYSCHAR with Alt) messages.
    void TranslateMessage(const TMsg& msg);
    // Sleeps until some event arrives (input, a timer, a posted message).
    void WaitMessage();
    // Drops held character messages (a key that ended the loop never types).
    void DiscardCharacters();

    struct TEntry;

private:
    std::deque<std::unique_ptr<TEntry>> FHeld;
    std::unique_ptr<TEntry> FRemoved;
    class TFilter;
    std::unique_ptr<TFilter> FFilter;
};
