#pragma once
// Hidden message windows: windows that are never shown and only receive the
// messages sent or posted to them, through the procedure they were made
// with. Posted messages and timer ticks wait in the main thread's event
// queue, as on the platform the system's code was written for: a WM_TIMER
// already posted still arrives after KillTimer, and messages for a window
// deallocated meanwhile are dropped.
//
// Handles are numbers never reused within a run; 0 is no window.

#include "platform/graphics/Colors.h"
#include "platform/ui/Messages.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

using TMessageWindowHandle = uintptr_t;
using TWndMethod = std::function<void(TMessage& message)>;

TMessageWindowHandle AllocateHWnd(TWndMethod method);
// Stops its timers and drops what is still posted to it.
void DeallocateHWnd(TMessageWindowHandle window);
bool IsMessageWindow(TMessageWindowHandle window);

// Calls the window's procedure at once; 0 for a window that does not exist.
intptr_t SendMessage(TMessageWindowHandle window, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
// Queues the message for the event loop; false for a window that does not exist.
bool PostMessage(TMessageWindowHandle window, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
// Posts WM_TIMER (WParam = id) every elapseMs; setting an id again restarts
// it. False for a window that does not exist.
bool SetTimer(TMessageWindowHandle window, uintptr_t id, uint32_t elapseMs);
// False when the window has no such timer.
bool KillTimer(TMessageWindowHandle window, uintptr_t id);
// WM_SYSCOLORCHANGE to every hidden window and every top-level control,
// as the platform tells every top-level window; a control passes it on to
// its windowed children and repaints. The desktop's palette changes
// (Qt's application palette change) arrive this way, the system-colour
// table staying as it is.
void BroadcastSystemColorChange();
// CM_STYLECHANGED to every top-level control, which passes it on to all its
// children: the desktop's style, theme or palette changed. The platform
// sends it once such a change settles; tests may send it themselves.
void BroadcastStyleChange();
// Changes the system-colour table (SetSysColors) and broadcasts the change;
// false and nothing sent for an unknown index. Only tests change colours
// here.
bool ChangeSystemColors(const std::vector<std::pair<int, TColor>>& entries);
// WM_SETTINGCHANGE (WParam = the SPI_* action that changed) to every hidden
// window, as the platform tells every top-level window after a setting
// changed; tests raise it after changing a metric.
constexpr uint32_t WM_SETTINGCHANGE = 0x001A;
constexpr uintptr_t SPI_SETNONCLIENTMETRICS = 42;
void BroadcastSettingChange(uintptr_t action);
// WM_ACTIVATEAPP (0x001C, WParam 1 active, 0 inactive) to every hidden
// window, as the platform tells every top-level window when the program
// becomes active or inactive. Hidden windows hear the program's own
// changes once a hidden window or a control exists; tests raise it
// themselves.
void BroadcastActivateApp(bool active);
// Starts relaying the application's activation and palette changes (once
// per Qt application object); hidden windows and controls call it when
// made.
void WatchSystemChanges();
// WM_THEMECHANGED to every hidden window, as the platform tells every
// top-level window after the visual style or its colours changed.
void BroadcastThemeChanged();
// What the platform's default procedure does with a message a hidden
// window does not handle: nothing, answering 0.
intptr_t DefWindowProc(TMessage& message);
