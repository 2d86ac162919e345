#pragma once
// Messages that wait in the queue: PostMessage hands a message to a window
// to be dispatched once the event loop gets to it (and drops it when the
// window is gone by then), and a message window is a hidden window that
// exists only to receive such messages. Posted messages, to controls and to
// hidden message windows alike, wait in one queue of the main thread in
// posting order, from which those of a range can be taken out unseen.

#include "platform/ui/Controls.h"

#include <functional>

class QObject;

// Queues the message for the window; it reaches the window's WndProc after
// what is being handled now. Nothing happens for a window freed before.
void PostMessage(TWinControl* control, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);

// Drops the posted messages numbered first to last that still wait: those
// for the window given, or for every window (hidden message windows
// included) when it is null. The others stay queued, in their order.
void DiscardPostedMessages(uint32_t first, uint32_t last, const TWinControl* window = nullptr);

// The queue's road for a receiver that is no control: deliver runs on the
// message's turn, unless the message was discarded or context deleted first.
void PostDelivery(QObject* context, uint32_t msg, std::function<void()> deliver);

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
