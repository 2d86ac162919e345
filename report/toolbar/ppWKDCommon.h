#pragma once
// Shared routines of the toolbar framework: the thread hook subscribers,
// list helpers, texts with accelerator characters, the system settings the
// menus follow, and monitors.
//
// The hook service counts subscribers per hook kind so that a hook exists
// exactly while somebody needs it; the events reach the subscribers through
// CallHookSubscribers, which the platform's message hooks call.

#include "platform/core/TypInfo.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Region.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

class TWinControl;

VELMIRA_ENUM(TppWKHookEvent, uint8_t, hkeActivateApp, hkeWindowPosChanged, hkeCBTActivate, hkeGetMessage)
using TppWKHookEvents = TSet<TppWKHookEvent, 8>;
using TppWKHookProc = void (*)(TppWKHookEvent code, TWinControl* wnd, uintptr_t wParam, intptr_t lParam);

// The three hook kinds: 0 window procedure calls, 1 activation, 2 message
// retrieval.
constexpr int ppWKHookKindCount = 3;

void SubscribeHooks(TppWKHookProc proc, const TppWKHookEvents& events, bool designTime);
void UnsubscribeHooks(TppWKHookProc proc);
// How many subscribers need a hook kind, and whether it is installed.
int HookUseCount(int kind);
bool HookInstalled(int kind);
// Delivers an event to every subscriber that asked for it; a subscriber's
// exception is swallowed so that the next one still hears it.
void CallHookSubscribers(TppWKHookEvent code, TWinControl* wnd, uintptr_t wParam, intptr_t lParam);
// Removes every hook and forgets the subscribers; the program's end does it
// once a subscriber has come.
void RemoveAllHooks();

// Sorts in place with a quicksort (middle pivot, recursion on the left
// part, iteration on the right). The docks' arrangement of toolbars with
// equal keys depends on this exact order, so no library sort is used.
template <class T>
void SortListWith(std::vector<T*>& list, const std::function<int(T*, T*, void*)>& compare, void* data)
{
    if (list.size() < 2)
        return;
    std::function<void(int, int)> quickSort = [&](int l, int r) {
        int i;
        do {
            i = l;
            int j = r;
            T* pivot = list[static_cast<size_t>((l + r) / 2)];
            do {
                while (compare(list[static_cast<size_t>(i)], pivot, data) < 0)
                    ++i;
                while (compare(list[static_cast<size_t>(j)], pivot, data) > 0)
                    --j;
                if (i <= j) {
                    std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (l < j)
                quickSort(l, j);
            l = i;
        } while (i < r);
    };
    quickSort(0, static_cast<int>(list.size()) - 1);
}

// Adds at the end (or the front) unless present; answers whether it was added.
template <class T> bool ListAddUnique(std::vector<T*>& list, T* item)
{
    if (std::find(list.begin(), list.end(), item) != list.end())
        return false;
    list.push_back(item);
    return true;
}
template <class T> bool ListInsertFirstUnique(std::vector<T*>& list, T* item)
{
    if (std::find(list.begin(), list.end(), item) != list.end())
        return false;
    list.insert(list.begin(), item);
    return true;
}
template <class T> void ListRemoveAndRelease(std::vector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
    list.shrink_to_fit();
}

// A / B rounded away from zero when the division is not exact.
int32_t DivRoundAway(int32_t a, int32_t b);
// Removes every single "&" and turns "&&" into "&". In the unit's namespace:
// the enhanced controls have a routine of this name that keeps a trailing "&".
namespace ppWKDCommon {
QString StripAccelerators(const QString& s);
}
using ppWKDCommon::StripAccelerators;
QString DoubleAmpersands(const QString& s);
// Drops one trailing ":" or a trailing "..." (a text of only "..." stays).
QString TrimHintPunctuation(const QString& s);
// The character after the last single "&" ("&&" is skipped); NUL when none.
QChar AcceleratorOf(const QString& s);

// System settings, fixed to the desktop defaults of the platform the
// framework was written for; tests may change them through
// ppWKSystemSettings().
struct TppWKSystemSettings {
    int32_t MenuShowDelay = 400;
    bool MenuAnimation = true;
    bool MenuFade = false;
    bool FlatMenus = false;
    // The platform has no keyboard-cue setting to read, and an unreadable
    // setting means cues are shown.
    bool KeyboardCuesAlwaysShown = true;
    // Non-zero: drop-down menus open right-aligned to their button.
    int32_t MenuDropAlignment = 0;
};
TppWKSystemSettings& ppWKSystemSettings();
int32_t MenuShowDelay();
bool FlatMenusOn();
bool KeyboardCuesAlwaysShown();
// The desktop keeps no per-event switch of the system's kind: an event is
// enabled when it has a sound here and the desktop's event sounds are on;
// the desktop's sound theme decides what, if anything, plays.
bool SoundEventEnabled(const QString& name);

class TCanvas;
struct TFontData;
// The width of s in the canvas's font, its accelerator marks left out when
// prefixed; and the height of that font.
int32_t TextWidthOf(TCanvas& canvas, const QString& s, bool prefixed);
int32_t TextHeightOf(TCanvas& canvas);
// The canvas's font turned to run top to bottom; faces that only come as
// bitmaps give way to an outline face that turns.
TFontData RotatedFontFor(TCanvas& canvas);
// Draws s top to bottom, centred across r: accelerators as DrawText treats
// them (DT_NOPREFIX, DT_HIDEPREFIX; the underline runs beside the
// character), DT_END_ELLIPSIS shortens to r's height with "...",
// DT_VCENTER centres along r (else from its top), clipped to r unless
// DT_NOCLIP.
void DrawRotatedText(TCanvas& canvas, const QString& s, const TRect& r, uint32_t format);

// The dotted outline in the button-shadow colour that marks docks and
// toolbars on a form being designed.
void DrawDesignOutline(TCanvas& canvas, const TRect& r);

// Fills the rectangle with two colours alternating pixel by pixel (the
// dithered look of checked buttons, the halftone of drag outlines).
void FillHalftone(TCanvas& canvas, const TRect& r, TColor even, TColor odd);

// Whether a window of this program is the active one: a loop of the
// program's own ends when the user has gone to another program.
bool HasActiveWindow();
// Whether two method values call the same method on the same object.
bool SameMethod(const TMethod& a, const TMethod& b);

// Paints every window whose repaint is pending, before a loop that reads
// input itself draws over them.
void FlushPaintMessages();
// Drops the posted messages numbered first to last still waiting for any
// window: what a loop that read the input itself left behind.
void DiscardMessages(uint32_t first, uint32_t last);
// Asks for the platform's notice when the mouse leaves or hovers over the
// window (flags as TrackMouseEvent's, hovering after the system's hover
// time); false when the platform cannot give it.
bool StartMouseTracking(TWinControl* wnd, uint32_t flags);

// The 8 x 8 one-bit pattern of alternate pixels, black and white, that drag
// outlines are inverted with.
TBrushData HalftoneBrush();
// Inverts the hollow frame of newRect (the rectangle less its inset by
// newSize) with newBrush and takes away the frame of oldRect drawn before
// with oldBrush; with the same brush only the pixels where the two frames
// differ change. An empty rectangle has no frame.
void DrawDragFrame(TCanvas& canvas, const TRect& newRect, const TRect& oldRect, const TSize& newSize,
                   const TSize& oldSize, const TBrushData& newBrush, const TBrushData& oldBrush);

// Monitors: the full or work rectangle of the monitor nearest to a
// rectangle or point.
struct TMonitor;
TRect PrimaryMonitorRect(bool workArea);
// Of the monitors (the primary first), the one r overlaps most, else the
// closest one; an empty r is a point.
TRect NearestMonitorRect(const std::vector<TMonitor>& monitors, const TRect& r, bool workArea);
bool MultipleMonitors();
TRect MonitorRectOfRect(const TRect& r, bool workArea);
TRect MonitorRectOfPoint(const TPoint& p, bool workArea);
