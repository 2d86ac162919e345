/*
 * Keeps the last recorded shift, button and cursor state and turns message parameters into shift
 * states. RecordInputState and RecordCursorPos store what the getters later return, so answers
 * follow recorded events, not the live devices. SetCursorPos stores its point too, besides moving
 * the real cursor.
 */
#include "platform/ui/Messages.h"

#include <QCursor>

namespace {

// Input is dispatched on the main thread only.
TShiftState InputState;
TPoint CursorPos;

} // namespace

TShiftState KeysToShiftState(uintptr_t keys)
{
    TShiftState state;
    if (keys & MK_SHIFT)
        state.Include(ssShift);
    if (keys & MK_CONTROL)
        state.Include(ssCtrl);
    if (keys & MK_LBUTTON)
        state.Include(ssLeft);
    if (keys & MK_RBUTTON)
        state.Include(ssRight);
    if (keys & MK_MBUTTON)
        state.Include(ssMiddle);
    // The MK_* keys have no bit for Alt, so it comes from the recorded state.
    if (InputState.Contains(ssAlt))
        state.Include(ssAlt);
    return state;
}

TShiftState KeyDataToShiftState(intptr_t keyData)
{
    TShiftState state = InputState * TShiftState{ssShift, ssCtrl};
    // Key data 0x20000000 shifted right by 16 gives 0x2000, the Alt bit.
    if ((keyData >> 16) & KF_ALTDOWN)
        state.Include(ssAlt);
    return state;
}

TShiftState GetShiftState()
{
    return InputState;
}

void RecordInputState(const TShiftState& state)
{
    InputState = state;
}

TPoint GetCursorPos()
{
    return CursorPos;
}

void SetCursorPos(const TPoint& screenPoint)
{
    CursorPos = screenPoint;
    QCursor::setPos(screenPoint.X, screenPoint.Y);
}

void RecordCursorPos(const TPoint& screenPoint)
{
    CursorPos = screenPoint;
}

int16_t GetKeyState(uint16_t virtualKey)
{
    TShiftStateItem item;
    switch (virtualKey) {
    case VK_SHIFT:
        item = ssShift;
        break;
    case VK_CONTROL:
        item = ssCtrl;
        break;
    case VK_MENU:
        item = ssAlt;
        break;
    case VK_LBUTTON:
        item = ssLeft;
        break;
    case VK_RBUTTON:
        item = ssRight;
        break;
    case VK_MBUTTON:
        item = ssMiddle;
        break;
    default:
        return 0;
    }
    // -128 sets the sign bit, so callers test for a value below zero.
    return InputState.Contains(item) ? static_cast<int16_t>(-128) : 0;
}
