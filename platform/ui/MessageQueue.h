#pragma once
// Messages that wait in the queue: PostMessage hands a message to a window
// to be dispatched once the event loop gets to it (and drops it when the
// window is gone by then), and a message window is a hidden window that
// exists only to receive such messages.

#include "platform/ui/Controls.h"

#include <functional>

// Queues the message for the window; it reaches the window's WndProc after
// what is being handled now. Nothing happens for a window freed before.
void PostMessage(TWinControl* control, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);

// Paints now every window whose repaint waits in the queue; everything
// else queued stays where it is.
void DispatchPendingPaints();

// A window that is never shown and hands every message to its handler.
class TMessageWindow : public TWinControl {
    VELMIRA_CLASS(TMessageWindow, TWinControl)

public:
    explicit TMessageWindow(std::function<void(TMessage&)> handler);

    void WndProc(TMessage& message) override;

private:
    std::function<void(TMessage&)> FHandler;
};
