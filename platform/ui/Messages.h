#pragma once
// The window messages the controls talk in. Every input and change a control
// hears arrives as a TMessage through its WndProc, with the numbers and
// parameter layouts of the platform the system's code was written for, so a
// control overrides one message by overriding Dispatch (its message
// handlers) or WndProc (everything, before the handlers).
//
// Parameter layouts (x, y are signed 16-bit halves of LParam, low word x):
//   mouse messages (WM_MOUSEMOVE .. WM_MBUTTONDBLCLK): WParam = MK_* keys,
//     LParam = client point;
//   WM_MOUSEWHEEL: WParam = MK_* keys in the low word, the signed delta (120
//     a notch, positive away from the user) in the high word; LParam = screen
//     point;
//   WM_NCHITTEST: LParam = screen point, Result = HT* code;
//   WM_NC*BUTTON*, WM_NCMOUSEMOVE: WParam = the HT* code, LParam = screen point;
//   WM_CONTEXTMENU: LParam = screen point (-1, -1 from the keyboard);
//   WM_KEYDOWN, WM_KEYUP, WM_SYSKEY*, CN_KEYDOWN, CM_DIALOGKEY: WParam = VK_*
//     code, LParam = key data (KF_ALTDOWN << 16 with Alt);
//   WM_CHAR, WM_SYSCHAR, CN_CHAR, CM_DIALOGCHAR: WParam = the UTF-16 unit;
//     dead keys reach windows composed (WM_DEADCHAR and WM_SYSDEADCHAR are
//     only ever posted);
//   WM_PAINT, WM_ERASEBKGND, WM_PRINTCLIENT: WParam = the TCanvas* to draw on
//     (the device context), in client coordinates; WM_ERASEBKGND answers 1
//     when it erased;
//   WM_NCPAINT: WParam = a TCanvas* over the whole window (window coordinates);
//   WM_NCCALCSIZE: LParam = TRect* holding the window rectangle in its own
//     coordinates (0, 0, width, height), to be shrunk to the client rectangle;
//   WM_SIZE: WParam = SIZE_*, LParam = client width (low) and height (high);
//   WM_MOVE: LParam = client origin in the parent (or screen for windows);
//   WM_WINDOWPOSCHANGED: LParam = TWindowPos*;
//   WM_WINDOWPOSCHANGING: sent to a window without a parent before its
//     bounds change; LParam = TWindowPos* of the proposed bounds (screen
//     coordinates), which the window may change;
//   WM_SETFOCUS / WM_KILLFOCUS: WParam = the TWinControl* losing / gaining
//     the focus, when known;
//   WM_TIMER: WParam = timer id;
//   WM_SYSCOMMAND: WParam = SC_MOVE, or SC_SIZE plus a WMSZ_* edge: a
//     top-level window is moved or sized with the mouse (a press on a
//     non-client HTCAPTION or sizing border asks for it);
//   WM_CAPTURECHANGED: LParam = the TControl* taking the capture (0 for none);
//   CM_MOUSEENTER / CM_MOUSELEAVE, CM_CANCELMODE: LParam = the control concerned;
//   CM_HITTEST: LParam = client point, Result = HTCLIENT for a hit, HTNOWHERE
//     for none;
//   CM_HINTSHOW: LParam = THintInfo* (Forms.h), Result non-zero cancels;
//   CM_HINTACTION: the application's hint changed and no OnHint took it:
//     LParam = const QString* of the new hint; Result non-zero takes it (it
//     is offered no further);
//   CM_FOCUSCHANGED: LParam = the TWinControl* that now has the focus;
//   WM_GETDLGCODE: Result = DLGC_* the control wants;
//   WM_CUT / WM_PASTE: an edit moves its selection to the clipboard / takes
//     the clipboard's text (what its Cut/Paste and their keys send);
//   WM_CHANGEUISTATE / WM_UPDATEUISTATE: WParam = UIS_* action in the low
//     word, UISF_* flags in the high word; WM_QUERYUISTATE: Result = the
//     UISF_* cues hidden now. Keyboard cues are always shown here (as on a
//     desktop set to underline access keys), so the query answers 0 and
//     asking to hide them changes nothing;
//   EM_GETRECT: LParam = TRect* receiving the area a single-line edit
//     draws its text in (client coordinates); EM_SETRECT / EM_SETRECTNP:
//     LParam = TRect* of a new area (kept inside the border; null goes back
//     to the default), EM_SETRECT also repaints;
//   CM_SHOWINGCHANGED: a window's Showing() changed (sent after the change);
//   CM_DOCKNOTIFICATION: to a docked control's host dock site after the
//     control's CM_TEXTCHANGED or CM_VISIBLECHANGED: WParam = the control,
//     LParam = that message;
//   WM_SETCURSOR: on each move of the mouse that no control holds, to the
//     control under it; WParam = the TWinControl* under the mouse, LParam =
//     the hit-test code (low word) and the mouse message (high word). The
//     control's own handling shows its Cursor; a control wanting another
//     shape calls SetWindowCursor (Controls.h) and answers non-zero;
//   WM_THEMECHANGED: sent to every hidden window after the application's
//     style or palette changed (VisualStyles.h).

#include "platform/core/TypInfo.h"
#include "platform/graphics/Region.h"

#include <cstdint>

struct TMessage {
    uint32_t Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

constexpr uint16_t LoWord(uintptr_t value)
{
    return static_cast<uint16_t>(value & 0xFFFF);
}
constexpr uint16_t HiWord(uintptr_t value)
{
    return static_cast<uint16_t>((value >> 16) & 0xFFFF);
}
constexpr intptr_t MakeLParam(int32_t low, int32_t high)
{
    return static_cast<intptr_t>(
        static_cast<int32_t>((static_cast<uint32_t>(high) << 16) | (static_cast<uint32_t>(low) & 0xFFFF)));
}
// A point packed into a parameter as two signed 16-bit halves, and back.
constexpr intptr_t PointToLParam(const TPoint& point)
{
    return MakeLParam(point.X, point.Y);
}
constexpr TPoint LParamToPoint(intptr_t value)
{
    return {static_cast<int16_t>(LoWord(static_cast<uintptr_t>(value))),
            static_cast<int16_t>(HiWord(static_cast<uintptr_t>(value)))};
}
// Pointers travel in parameters as the platform's messages carry handles.
template <class T> intptr_t PointerToParam(T* pointer)
{
    return reinterpret_cast<intptr_t>(pointer);
}
template <class T> T* ParamToPointer(intptr_t value)
{
    return reinterpret_cast<T*>(value);
}
template <class T> T* ParamToPointer(uintptr_t value)
{
    return reinterpret_cast<T*>(value);
}

// ---------------------------------------------------------------------------
// Window messages
constexpr uint32_t WM_NULL = 0x0000, WM_MOVE = 0x0003, WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006,
                   WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_PAINT = 0x000F, WM_CLOSE = 0x0010,
                   WM_ERASEBKGND = 0x0014, WM_SYSCOLORCHANGE = 0x0015, WM_CANCELMODE = 0x001F, WM_SETCURSOR = 0x0020, WM_WINDOWPOSCHANGING = 0x0046,
                   WM_WINDOWPOSCHANGED = 0x0047,
                   WM_CONTEXTMENU = 0x007B, EM_GETRECT = 0x00B2, EM_SETRECT = 0x00B3, EM_SETRECTNP = 0x00B4, WM_NCCALCSIZE = 0x0083, WM_NCHITTEST = 0x0084,
                   WM_NCPAINT = 0x0085, WM_GETDLGCODE = 0x0087, WM_NCMOUSEMOVE = 0x00A0,
                   WM_NCLBUTTONDOWN = 0x00A1, WM_NCLBUTTONUP = 0x00A2, WM_NCLBUTTONDBLCLK = 0x00A3,
                   WM_NCRBUTTONDOWN = 0x00A4, WM_NCRBUTTONUP = 0x00A5, WM_NCRBUTTONDBLCLK = 0x00A6,
                   WM_NCMBUTTONDOWN = 0x00A7, WM_NCMBUTTONUP = 0x00A8, WM_NCMBUTTONDBLCLK = 0x00A9,
                   WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_DEADCHAR = 0x0103,
                   WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106, WM_SYSDEADCHAR = 0x0107, WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113,
                   WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202,
                   WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
                   WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208,
                   WM_MBUTTONDBLCLK = 0x0209, WM_MOUSEWHEEL = 0x020A, WM_CAPTURECHANGED = 0x0215,
                   WM_CHANGEUISTATE = 0x0127, WM_UPDATEUISTATE = 0x0128, WM_QUERYUISTATE = 0x0129,
                   WM_CUT = 0x0300, WM_PASTE = 0x0302, WM_PRINTCLIENT = 0x0318, WM_THEMECHANGED = 0x031A,
                   WM_USER = 0x0400, WM_APP = 0x8000;
constexpr uint32_t WM_MOUSEFIRST = WM_MOUSEMOVE, WM_MOUSELAST = WM_MBUTTONDBLCLK;

// The platform's control messages: notifications between controls.
constexpr uint32_t CM_BASE = 0xB000;
constexpr uint32_t CM_ACTIVATE = CM_BASE + 0, CM_DEACTIVATE = CM_BASE + 1, CM_CANCELMODE = CM_BASE + 4,
                   CM_DIALOGKEY = CM_BASE + 5, CM_DIALOGCHAR = CM_BASE + 6, CM_FOCUSCHANGED = CM_BASE + 7,
                   CM_PARENTFONTCHANGED = CM_BASE + 8, CM_PARENTCOLORCHANGED = CM_BASE + 9,
                   CM_HITTEST = CM_BASE + 10, CM_VISIBLECHANGED = CM_BASE + 11,
                   CM_ENABLEDCHANGED = CM_BASE + 12, CM_COLORCHANGED = CM_BASE + 13,
                   CM_FONTCHANGED = CM_BASE + 14, CM_CURSORCHANGED = CM_BASE + 15,
                   CM_CTL3DCHANGED = CM_BASE + 16, CM_PARENTCTL3DCHANGED = CM_BASE + 17,
                   CM_TEXTCHANGED = CM_BASE + 18, CM_MOUSEENTER = CM_BASE + 19, CM_MOUSELEAVE = CM_BASE + 20,
                   CM_SHOWINGCHANGED = CM_BASE + 25, CM_ENTER = CM_BASE + 26, CM_EXIT = CM_BASE + 27,
                   CM_WANTSPECIALKEY = CM_BASE + 30, CM_RELEASE = CM_BASE + 33,
                   CM_SHOWHINTCHANGED = CM_BASE + 34, CM_PARENTSHOWHINTCHANGED = CM_BASE + 35,
                   CM_TABSTOPCHANGED = CM_BASE + 40, CM_CHILDKEY = CM_BASE + 46, CM_HINTSHOW = CM_BASE + 48,
                   CM_HINTACTION = CM_BASE + 97;
// A control's value changed (TControl::Changed): sent to the control
// itself, LParam = the TControl*, so that a descendant or a window hook
// hears it before the control's own change event.
constexpr uint32_t CM_CHANGED = CM_BASE + 37;
// Messages the platform never sends itself, for the controls that talk in
// them. CM_DESIGNHITTEST: whether a form designer lets the control have the
// mouse at LParam's client point (WParam = the MK_* keys); Result 1 for
// yes. CM_INVALIDATE: the control is to be invalidated (WParam 0), or one
// of its children was (WParam 1).
constexpr uint32_t CM_DESIGNHITTEST = CM_BASE + 28, CM_INVALIDATE = CM_BASE + 52,
                   CM_DOCKNOTIFICATION = CM_BASE + 61;
// A child came (LParam 1, after it was inserted) or goes (LParam 0, before
// it is taken out): WParam = the TControl*. CM_APPKEYDOWN: a key down that
// no popup menu took as a shortcut, offered to the application's
// main-window hooks (WParam and LParam as WM_KEYDOWN's).
constexpr uint32_t CM_CONTROLLISTCHANGE = CM_BASE + 44, CM_APPKEYDOWN = CM_BASE + 22;
// The visual style changed: on this desktop its style, theme or palette
// (BroadcastStyleChange). A windowed control repaints and passes it on to
// every child, windowed or not.
constexpr uint32_t CM_STYLECHANGED = CM_BASE + 87;
// Key messages as the control itself gets them first (the platform's
// "notification" copies), for shortcuts and dialog keys.
constexpr uint32_t CN_BASE = 0xBC00;
constexpr uint32_t CN_KEYDOWN = CN_BASE + WM_KEYDOWN, CN_CHAR = CN_BASE + WM_CHAR,
                   CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN, CN_SYSCHAR = CN_BASE + WM_SYSCHAR;

// WM_PRINT and WM_PRINTCLIENT: WParam = the TCanvas* to draw into, LParam
// = the PRF_* parts to draw. WM_PRINT draws the window at the canvas's
// origin: its non-client area (PRF_NONCLIENT, the client area then moved by
// the client offset), its background (PRF_ERASEBKGND), its client area
// (PRF_CLIENT) and its visible windowed children (PRF_CHILDREN), nothing of
// a hidden window with PRF_CHECKVISIBLE. While a window prints itself so,
// its control state holds csPaintCopy.
constexpr intptr_t PRF_CHECKVISIBLE = 0x0001, PRF_NONCLIENT = 0x0002, PRF_CLIENT = 0x0004,
                   PRF_ERASEBKGND = 0x0008, PRF_CHILDREN = 0x0010, PRF_OWNED = 0x0020;
constexpr uint32_t WM_PRINT = 0x0317;

// WM_CHANGEUISTATE actions and the keyboard cues they name.
constexpr uint16_t UIS_SET = 1, UIS_CLEAR = 2, UIS_INITIALIZE = 3;
constexpr uint16_t UISF_HIDEFOCUS = 0x1, UISF_HIDEACCEL = 0x2;

// WM_SYSCOMMAND commands and the edges of SC_SIZE.
constexpr uintptr_t SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_KEYMENU = 0xF100;
constexpr uintptr_t WMSZ_LEFT = 1, WMSZ_RIGHT = 2, WMSZ_TOP = 3, WMSZ_TOPLEFT = 4, WMSZ_TOPRIGHT = 5,
                    WMSZ_BOTTOM = 6, WMSZ_BOTTOMLEFT = 7, WMSZ_BOTTOMRIGHT = 8;

// WM_SIZE kinds.
constexpr uintptr_t SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;

// Key data bit: Alt was down.
constexpr intptr_t KF_ALTDOWN = 0x2000;

// WM_GETDLGCODE answers.
constexpr intptr_t DLGC_WANTARROWS = 0x0001, DLGC_WANTTAB = 0x0002, DLGC_WANTALLKEYS = 0x0004,
                   DLGC_HASSETSEL = 0x0008, DLGC_DEFPUSHBUTTON = 0x0010, DLGC_UNDEFPUSHBUTTON = 0x0020,
                   DLGC_RADIOBUTTON = 0x0040, DLGC_WANTCHARS = 0x0080, DLGC_STATIC = 0x0100,
                   DLGC_BUTTON = 0x2000;

// Mouse message keys.
constexpr uintptr_t MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008,
                    MK_MBUTTON = 0x0010;

// Hit-test codes.
constexpr intptr_t HTERROR = -2, HTTRANSPARENT = -1, HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2,
                   HTSYSMENU = 3, HTGROWBOX = 4, HTSIZE = 4, HTMENU = 5, HTHSCROLL = 6, HTVSCROLL = 7,
                   HTMINBUTTON = 8, HTMAXBUTTON = 9, HTLEFT = 10, HTRIGHT = 11, HTTOP = 12, HTTOPLEFT = 13,
                   HTTOPRIGHT = 14, HTBOTTOM = 15, HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17, HTBORDER = 18,
                   HTCLOSE = 20, HTHELP = 21;

// Virtual key codes.
constexpr uint16_t VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_MBUTTON = 0x04, VK_BACK = 0x08,
                   VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
                   VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
                   VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25,
                   VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_SELECT = 0x29, VK_PRINT = 0x2A,
                   VK_EXECUTE = 0x2B, VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_HELP = 0x2F,
                   VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D, VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A,
                   VK_ADD = 0x6B, VK_SEPARATOR = 0x6C, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E,
                   VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F2 = 0x71, VK_F3 = 0x72, VK_F4 = 0x73, VK_F5 = 0x74,
                   VK_F6 = 0x75, VK_F7 = 0x76, VK_F8 = 0x77, VK_F9 = 0x78, VK_F10 = 0x79, VK_F11 = 0x7A,
                   VK_F12 = 0x7B, VK_F24 = 0x87, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91, VK_OEM_1 = 0xBA,
                   VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE,
                   VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD,
                   VK_OEM_7 = 0xDE;
// Letters and digits are their upper-case character codes ('A' .. 'Z', '0' .. '9').

VELMIRA_ENUM(TShiftStateItem, uint8_t, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble)
using TShiftState = TSet<TShiftStateItem, 8>;
VELMIRA_ENUM(TMouseButton, uint8_t, mbLeft, mbRight, mbMiddle)

// The shift state of mouse message keys, and of key data (Alt only; Shift
// and Ctrl come from the keyboard state).
TShiftState KeysToShiftState(uintptr_t keys);
TShiftState KeyDataToShiftState(intptr_t keyData);

// The keyboard and mouse-button state as of the last input event the
// application dispatched (so scripted events in tests count as typed).
TShiftState GetShiftState();
// Negative when the key (VK_SHIFT, VK_CONTROL, VK_MENU, VK_LBUTTON,
// VK_RBUTTON, VK_MBUTTON) is down, as the platform answers.
int16_t GetKeyState(uint16_t virtualKey);
// The mouse position in screen coordinates as of the last input event (or
// the last SetCursorPos), for the same reason.
TPoint GetCursorPos();
// Moves the mouse cursor.
void SetCursorPos(const TPoint& screenPoint);
// The input layer records what it dispatches.
void RecordInputState(const TShiftState& state);
void RecordCursorPos(const TPoint& screenPoint);
