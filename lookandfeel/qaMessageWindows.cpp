/*
 * Ties a hidden window's lifetime to the object and routes its messages to the virtual WndProc.
 */
#include "lookandfeel/qaMessageWindows.h"

VELMIRA_CLASS_INFO(TqaMessageWindow, table) {}

TqaMessageWindow::TqaMessageWindow()
{
    FHandle = AllocateHWnd([this](TMessage& message) { WndProc(message); });
}

TqaMessageWindow::~TqaMessageWindow()
{
    DeallocateHWnd(FHandle);
}

void TqaMessageWindow::WndProc(TMessage& message)
{
    DefWindowProc(message);
}
