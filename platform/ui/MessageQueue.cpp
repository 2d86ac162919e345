#include "platform/ui/MessageQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <deque>

namespace {

// A posted message still waiting. Its queued call finds it by serial
// number: a message taken out of the list is one discarded. Qt drops the
// calls of a deleted context; their entries go when met.
struct TPosted {
    uint64_t Serial;
    uint32_t Msg;
    const TWinControl* Window;
    QPointer<QObject> Context;
};

struct TPostedQueue {
    std::deque<TPosted> Waiting;
    uint64_t Next = 1;
};

TPostedQueue& Posted()
{
    static TPostedQueue queue;
    return queue;
}

bool TakeWaiting(uint64_t serial)
{
    auto& waiting = Posted().Waiting;
    while (!waiting.empty() && !waiting.front().Context)
        waiting.pop_front();
    const auto found = std::find_if(waiting.begin(), waiting.end(),
                                    [serial](const TPosted& p) { return p.Serial == serial; });
    if (found == waiting.end())
        return false;
    waiting.erase(found);
    return true;
}

void Enqueue(QObject* context, uint32_t msg, const TWinControl* window, std::function<void()> deliver)
{
    TPostedQueue& queue = Posted();
    const uint64_t serial = queue.Next++;
    queue.Waiting.push_back({serial, msg, window, context});
    QMetaObject::invokeMethod(
        context,
        [serial, deliver = std::move(deliver)] {
            if (TakeWaiting(serial))
                deliver();
        },
        Qt::QueuedConnection);
}

} // namespace

void PostMessage(TWinControl* control, uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    if (!control)
        return;
    // The widget is the queued call's context: Qt drops the call when the
    // widget is deleted first, which the control's destruction does.
    Enqueue(control->Widget(), msg, control, [control, msg, wParam, lParam] {
        TMessage message{msg, wParam, lParam, 0};
        control->WndProc(message);
    });
}

void PostDelivery(QObject* context, uint32_t msg, std::function<void()> deliver)
{
    Enqueue(context, msg, nullptr, std::move(deliver));
}

void DiscardPostedMessages(uint32_t first, uint32_t last, const TWinControl* window)
{
    // Messages whose context went are dropped already, whatever they were.
    std::erase_if(Posted().Waiting, [&](const TPosted& p) {
        return !p.Context || (p.Msg >= first && p.Msg <= last && (!window || p.Window == window));
    });
}

void DispatchPendingPaints()
{
    // Qt queues a window's repaint as its update request.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

VELMIRA_CLASS_INFO(TMessageWindow, table)
{
    (void)table;
}

TMessageWindow::TMessageWindow(std::function<void(TMessage&)> handler)
    : TWinControl(nullptr), FHandler(std::move(handler))
{
    SetVisible(false);
}

void TMessageWindow::WndProc(TMessage& message)
{
    if (FHandler)
        FHandler(message);
    else
        TWinControl::WndProc(message);
}
