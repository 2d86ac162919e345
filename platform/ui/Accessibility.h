#pragma once
// The accessibility library's stand-in. An accessible object answers a
// screen reader in the library's own terms (result codes, child ids that
// count from 1, roles and state flags); Qt's accessibility carries the
// answers to the desktop's service (AT-SPI). A window hands out its object
// in its answer to WM_GETOBJECT for the client object id, through
// LresultFromObject, as it would to the library.

#include "platform/graphics/Region.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <variant>

class TWinControl;
class IAccessible;
class QAccessibleEvent;

constexpr uint32_t WM_GETOBJECT = 0x003D;
constexpr int32_t OBJID_CLIENT = -4;

// The library's answers.
constexpr int32_t ppAccOK = 0, ppAccFalse = 1;
constexpr int32_t ppAccInvalidArg = static_cast<int32_t>(0x80070057u),
                  ppAccFail = static_cast<int32_t>(0x80004005u),
                  ppAccMemberNotFound = static_cast<int32_t>(0x80020003u),
                  ppAccUnexpected = static_cast<int32_t>(0x8000FFFFu);
constexpr int32_t CHILDID_SELF = 0;
constexpr int32_t NAVDIR_UP = 1, NAVDIR_DOWN = 2, NAVDIR_LEFT = 3, NAVDIR_RIGHT = 4, NAVDIR_NEXT = 5,
                  NAVDIR_PREVIOUS = 6, NAVDIR_FIRSTCHILD = 7, NAVDIR_LASTCHILD = 8;
constexpr int32_t SELFLAG_TAKEFOCUS = 1;
constexpr int32_t ROLE_SYSTEM_MENUBAR = 2, ROLE_SYSTEM_CLIENT = 10, ROLE_SYSTEM_MENUPOPUP = 11,
                  ROLE_SYSTEM_MENUITEM = 12, ROLE_SYSTEM_SEPARATOR = 21, ROLE_SYSTEM_TOOLBAR = 22,
                  ROLE_SYSTEM_TEXT = 42, ROLE_SYSTEM_PUSHBUTTON = 43, ROLE_SYSTEM_BUTTONMENU = 57;
constexpr uint32_t STATE_SYSTEM_UNAVAILABLE = 0x1, STATE_SYSTEM_FOCUSED = 0x4, STATE_SYSTEM_PRESSED = 0x8,
                   STATE_SYSTEM_CHECKED = 0x10, STATE_SYSTEM_HOTTRACKED = 0x80,
                   STATE_SYSTEM_INVISIBLE = 0x8000, STATE_SYSTEM_FOCUSABLE = 0x100000,
                   STATE_SYSTEM_HASPOPUP = 0x40000000;
constexpr uint32_t EVENT_SYSTEM_MENUSTART = 0x0004, EVENT_SYSTEM_MENUEND = 0x0005,
                   EVENT_SYSTEM_MENUPOPUPSTART = 0x0006, EVENT_SYSTEM_MENUPOPUPEND = 0x0007,
                   EVENT_OBJECT_FOCUS = 0x8005;

// What a request answers with: nothing, a child id (CHILDID_SELF: the
// object itself), another object, or a window's standard object.
using TAccAnswer = std::variant<std::monostate, int32_t, std::shared_ptr<IAccessible>, TWinControl*>;

// The operations of the library's accessible object that a screen reader
// asks; each answers one of the library's result codes.
class IAccessible {
public:
    virtual ~IAccessible() = default;
    virtual int32_t accDoDefaultAction(int32_t child) = 0;
    virtual int32_t accHitTest(int32_t x, int32_t y, TAccAnswer& answer) = 0;
    // On screen.
    virtual int32_t accLocation(TRect& rect) = 0;
    virtual int32_t accNavigate(int32_t direction, TAccAnswer& answer) = 0;
    virtual int32_t accSelect(int32_t flags, int32_t child) = 0;
    virtual int32_t get_accChild(int32_t id, TAccAnswer& answer) = 0;
    virtual int32_t get_accChildCount(int32_t& count) = 0;
    virtual int32_t get_accDefaultAction(int32_t child, QString& action) = 0;
    virtual int32_t get_accFocus(TAccAnswer& answer) = 0;
    virtual int32_t get_accKeyboardShortcut(int32_t child, QString& shortcut) = 0;
    virtual int32_t get_accName(int32_t child, QString& name) = 0;
    virtual int32_t get_accParent(TAccAnswer& answer) = 0;
    virtual int32_t get_accRole(int32_t child, int32_t& role) = 0;
    virtual int32_t get_accState(int32_t child, uint32_t& state) = 0;
    virtual int32_t get_accValue(int32_t child, QString& value) = 0;
};

// Puts the bridge to Qt's accessibility in place (the library is there)
// or takes it away (it is not: windows are asked for no object and events
// go nowhere).
void BindAccessibility(bool available);
bool AccessibilityAvailable();
// The reference a window answers WM_GETOBJECT with; 0 without the library.
intptr_t LresultFromObject(const std::shared_ptr<IAccessible>& object);
// The object's client went: readers still holding it hear that it is gone.
void AccessibleObjectGone(const IAccessible* object);
// Tells the readers of an event on the window's client object (childId 0)
// or on one of its children.
void NotifyWinEvent(uint32_t event, TWinControl* window, int32_t objectId, int32_t childId);
// Hears every notice given to readers, whether or not one listens (Qt
// sends its events on only while a reader does); null for none.
void SetAccessibleEventWatcher(void (*watcher)(QAccessibleEvent* event));
