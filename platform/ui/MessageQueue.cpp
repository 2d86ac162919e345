#include "platform/ui/MessageQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

void PostMessage(TWinControl* control, uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    if (!control)
        return;
    // The widget is the queued call's context: Qt drops the call when the
    // widget is deleted first, which the control's destruction does.
    QWidget* widget = control->Widget();
    QMetaObject::invokeMethod(
        widget,
        [control, msg, wParam, lParam] {
            TMessage message{msg, wParam, lParam, 0};
            control->WndProc(message);
        },
        Qt::QueuedConnection);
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
