#pragma once
// Hooks on the program's windows, as the window system's per-thread hooks:
// a hook hears, after the window itself, that a top-level window was shown
// or hidden (WM_WINDOWPOSCHANGED with SWP_SHOWWINDOW or SWP_HIDEWINDOW in
// WParam), minimised, maximised or restored (SWP_FRAMECHANGED), that a
// top-level window became the active one (WM_ACTIVATE, WParam 1), and that
// the program became active or inactive (WM_ACTIVATEAPP, WParam 1 or 0:
// whether one of its windows is the active one). The window system's event
// filter exists only while a hook does.

#include "platform/ui/Forms.h"

#include <functional>

constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uintptr_t SWP_FRAMECHANGED = 0x0020, SWP_SHOWWINDOW = 0x0040, SWP_HIDEWINDOW = 0x0080;

using TWindowHookProc = std::function<void(TWinControl* window, uint32_t msg, uintptr_t wParam)>;

// Answers a key for RemoveWindowHook.
int AddWindowHook(TWindowHookProc proc);
void RemoveWindowHook(int key);
bool WindowHooksInstalled();

// Whether one of the program's windows is the active window.
bool ApplicationActive();

// Hooks that hear every input message the program takes from the window
// system (keys, mouse), before the application's own pre-processing; a
// hook may change the message. Answers a key for RemoveMessageHook.
using TMessageHookProc = std::function<void(TMsg& msg)>;
int AddMessageHook(TMessageHookProc proc);
void RemoveMessageHook(int key);
// The application calls the hooks for each input message.
void CallMessageHooks(TMsg& msg);
