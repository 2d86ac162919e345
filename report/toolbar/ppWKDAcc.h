#pragma once
// Accessibility answers for toolbars, menu bars, popup menus and their
// items. There is no screen-reader service here to register with, so the
// objects are plain answers a bridge can ask: child ids over the
// accessible viewers, roles, states, names with shortcuts, default
// actions, navigation and hit tests, and selections that run later, from
// the event loop. An object whose view or viewer is gone fails every
// request.

#include "report/toolbar/ppWKDItem.h"

#include <memory>
#include <variant>

// The answers of the platform's accessibility interface.
constexpr int32_t ppAccOK = 0, ppAccFalse = 1;
constexpr int32_t ppAccInvalidArg = static_cast<int32_t>(0x80070057u), ppAccFail = static_cast<int32_t>(0x80004005u),
                  ppAccMemberNotFound = static_cast<int32_t>(0x80020003u);
constexpr int32_t CHILDID_SELF = 0;
constexpr int32_t NAVDIR_UP = 1, NAVDIR_DOWN = 2, NAVDIR_LEFT = 3, NAVDIR_RIGHT = 4, NAVDIR_NEXT = 5,
                  NAVDIR_PREVIOUS = 6, NAVDIR_FIRSTCHILD = 7, NAVDIR_LASTCHILD = 8;
constexpr int32_t SELFLAG_TAKEFOCUS = 1;
constexpr int32_t ROLE_SYSTEM_MENUBAR = 2, ROLE_SYSTEM_CLIENT = 10, ROLE_SYSTEM_MENUPOPUP = 11,
                  ROLE_SYSTEM_MENUITEM = 12, ROLE_SYSTEM_SEPARATOR = 21, ROLE_SYSTEM_TOOLBAR = 22,
                  ROLE_SYSTEM_PUSHBUTTON = 43, ROLE_SYSTEM_BUTTONMENU = 57;
constexpr uint32_t STATE_SYSTEM_UNAVAILABLE = 0x1, STATE_SYSTEM_PRESSED = 0x8, STATE_SYSTEM_CHECKED = 0x10,
                   STATE_SYSTEM_FOCUSED = 0x4, STATE_SYSTEM_HOTTRACKED = 0x80, STATE_SYSTEM_INVISIBLE = 0x8000,
                   STATE_SYSTEM_FOCUSABLE = 0x100000, STATE_SYSTEM_HASPOPUP = 0x40000000;

class TppWKViewAccObject;
class TppWKItemViewerAccObject;

// What a request answers with: nothing, the object itself, another
// object, or a window (a hosted control's or the view's own).
using TppWKAccAnswer = std::variant<std::monostate, int32_t, std::shared_ptr<TppWKViewAccObject>,
                                    std::shared_ptr<TppWKItemViewerAccObject>, TWinControl*>;

// The objects of a view and of an item viewer, made on first request.
std::shared_ptr<TppWKViewAccObject> GetAccObject(TppWKView* view);
std::shared_ptr<TppWKItemViewerAccObject> GetAccObject(TppWKItemViewer* viewer);

class TppWKViewAccObject {
public:
    explicit TppWKViewAccObject(TppWKView* view);

    int32_t accHitTest(int32_t x, int32_t y, TppWKAccAnswer& answer);
    int32_t accLocation(TRect& rect);
    int32_t accNavigate(int32_t direction, TppWKAccAnswer& answer);
    int32_t get_accChild(int32_t id, TppWKAccAnswer& answer);
    int32_t get_accChildCount(int32_t& count);
    int32_t get_accKeyboardShortcut(int32_t child, QString& shortcut);
    int32_t get_accName(int32_t child, QString& name);
    int32_t get_accParent(TppWKAccAnswer& answer);
    int32_t get_accRole(int32_t child, int32_t& role);
    int32_t get_accState(int32_t child, uint32_t& state);

    TppWKView* View() const;
    // The accessible viewers in display order (child ids 1, 2, ...).
    std::vector<TppWKItemViewer*> AccessibleViewers() const;

private:
    // The view while it lives (its window follows its freeing).
    TppWKView* FView;
};

class TppWKItemViewerAccObject {
public:
    TppWKItemViewerAccObject(TppWKView* view, TppWKItemViewer* viewer);

    int32_t accDoDefaultAction(int32_t child);
    int32_t accHitTest(int32_t x, int32_t y, TppWKAccAnswer& answer);
    int32_t accLocation(TRect& rect);
    int32_t accNavigate(int32_t direction, TppWKAccAnswer& answer);
    int32_t accSelect(int32_t flags, int32_t child);
    int32_t get_accChildCount(int32_t& count);
    int32_t get_accDefaultAction(int32_t child, QString& action);
    int32_t get_accKeyboardShortcut(int32_t child, QString& shortcut);
    int32_t get_accName(int32_t child, QString& name);
    int32_t get_accParent(TppWKAccAnswer& answer);
    int32_t get_accRole(int32_t child, int32_t& role);
    int32_t get_accState(int32_t child, uint32_t& state);

    // Runs a queued selection: selects the viewer, and executes it (or
    // opens the toolbar's loop) as asked.
    void HandleAccSelect(bool aExecute);
    // The viewer while it is one of its view's viewers.
    TppWKItemViewer* Viewer() const;

private:
    bool WindowSelectable() const;
    bool Executable() const;
    void QueueSelect(bool aExecute);

    TppWKView* FView;
    TppWKItemViewer* FViewer;
};
