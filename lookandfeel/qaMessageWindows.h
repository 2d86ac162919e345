#pragma once
// The hidden message window the library's timers and system watches stand
// on. Kept apart from the controls, whose settings objects themselves
// stand on such a window.

#include "platform/core/System.h"
#include "platform/ui/MessageWindows.h"

// A hidden window whose messages go to WndProc.
class TqaMessageWindow : public TObject {
    VELMIRA_CLASS(TqaMessageWindow, TObject)

public:
    TqaMessageWindow();
    ~TqaMessageWindow() override;
    TqaMessageWindow(const TqaMessageWindow&) = delete;
    TqaMessageWindow& operator=(const TqaMessageWindow&) = delete;

    TMessageWindowHandle GetHandle() const { return FHandle; }

protected:
    // Answers every message as the default procedure does.
    virtual void WndProc(TMessage& message);

private:
    TMessageWindowHandle FHandle = 0;
};
