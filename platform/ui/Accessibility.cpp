/*
 * Joins the windows' accessible objects to Qt's accessibility in both directions. Once bound, Qt
 * asks the factory about a widget; the factory sends WM_GETOBJECT to its control, takes the object
 * parked under the returned reference and wraps it in a bridge. The bridge turns Qt's questions
 * into calls on the object, and further objects named in the answers get bridges of their own,
 * looked up by address in one shared map. Events travel the other way, from NotifyWinEvent through
 * the same interfaces to the watcher and Qt. Before BindAccessibility(true), LresultFromObject
 * gives 0 and events are dropped.
 */
#include "platform/ui/Accessibility.h"

#include "platform/ui/Controls.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <map>

namespace {

bool Available = false;
void (*Watcher)(QAccessibleEvent*) = nullptr;

// The watcher hears the notice before Qt does. The notice lives on the stack, so a watcher must
// not keep the pointer after it returns.
void Announce(QAccessibleInterface* target, QAccessible::Event type)
{
    QAccessibleEvent notice(target, type);
    if (Watcher)
        Watcher(&notice);
    QAccessible::updateAccessibility(&notice);
}

// Objects handed out through LresultFromObject, until the factory takes
// them for the window that answered.
std::map<intptr_t, std::shared_ptr<IAccessible>>& Handed()
{
    static auto* handed = new std::map<intptr_t, std::shared_ptr<IAccessible>>;
    return *handed;
}

class TAccessibleBridge;

// The bridge of each object a reader holds, so an object keeps one
// interface (and one id) however often it is reached. Never freed: Qt's
// cache frees the bridges last of all, at the program's end.
std::map<const IAccessible*, TAccessibleBridge*>& Bridges()
{
    static auto* bridges = new std::map<const IAccessible*, TAccessibleBridge*>;
    return *bridges;
}

// Roles without a case, among them ROLE_SYSTEM_CLIENT and the 0 left by a failed request, come out
// as Client.
QAccessible::Role RoleOf(int32_t role)
{
    switch (role) {
    case ROLE_SYSTEM_MENUBAR:
        return QAccessible::MenuBar;
    case ROLE_SYSTEM_MENUPOPUP:
        return QAccessible::PopupMenu;
    case ROLE_SYSTEM_MENUITEM:
        return QAccessible::MenuItem;
    case ROLE_SYSTEM_SEPARATOR:
        return QAccessible::Separator;
    case ROLE_SYSTEM_TOOLBAR:
        return QAccessible::ToolBar;
    case ROLE_SYSTEM_PUSHBUTTON:
        return QAccessible::Button;
    case ROLE_SYSTEM_BUTTONMENU:
        return QAccessible::ButtonMenu;
    case ROLE_SYSTEM_TEXT:
        return QAccessible::EditableText;
    default:
        return QAccessible::Client;
    }
}

// Each bit is tested by itself, so states combine: 0x100004 gives both focusable and focused.
QAccessible::State StateOf(uint32_t flags)
{
    QAccessible::State state;
    state.disabled = (flags & STATE_SYSTEM_UNAVAILABLE) != 0;
    state.focused = (flags & STATE_SYSTEM_FOCUSED) != 0;
    state.pressed = (flags & STATE_SYSTEM_PRESSED) != 0;
    state.checked = (flags & STATE_SYSTEM_CHECKED) != 0;
    state.hotTracked = (flags & STATE_SYSTEM_HOTTRACKED) != 0;
    state.invisible = (flags & STATE_SYSTEM_INVISIBLE) != 0;
    state.focusable = (flags & STATE_SYSTEM_FOCUSABLE) != 0;
    state.hasPopup = (flags & STATE_SYSTEM_HASPOPUP) != 0;
    return state;
}

// EVENT_OBJECT_FOCUS has no case and takes the default. A new event code needs a case here, or
// readers hear it as a focus change.
QAccessible::Event EventOf(uint32_t event)
{
    switch (event) {
    case EVENT_SYSTEM_MENUSTART:
        return QAccessible::MenuStart;
    case EVENT_SYSTEM_MENUEND:
        return QAccessible::MenuEnd;
    case EVENT_SYSTEM_MENUPOPUPSTART:
        return QAccessible::PopupMenuStart;
    case EVENT_SYSTEM_MENUPOPUPEND:
        return QAccessible::PopupMenuEnd;
    default:
        return QAccessible::Focus;
    }
}

// Declared ahead because the bridge's Resolve calls it, while its body needs the complete bridge
// class.
QAccessibleInterface* InterfaceFor(const std::shared_ptr<IAccessible>& object, QWidget* window);

// An accessible object as Qt's accessibility sees it. The one made for a
// window's widget stands for the widget (Qt drops it with the widget); the
// others stand alone, drawn inside their window.
class TAccessibleBridge : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The bridge shares ownership of the object, so the raw address used as the map key stays
    // valid as long as the bridge lives. A second bridge for the same object takes over the entry.
    TAccessibleBridge(std::shared_ptr<IAccessible> object, QWidget* window, bool isWidget)
        : FObject(std::move(object)), FWindow(window), FIsWidget(isWidget)
    {
        Bridges()[FObject.get()] = this;
    }
    ~TAccessibleBridge() override
    {
        const auto at = Bridges().find(FObject.get());
        // The entry may already belong to a newer bridge for the same object; erasing it then
        // would make the next lookup create a duplicate.
        if (at != Bridges().end() && at->second == this)
            Bridges().erase(at);
    }

    bool isValid() const override
    {
        // Only ppAccFail marks the object as dead; any other code still counts as valid. FWindow
        // turns null by itself when the widget is destroyed.
        int32_t count = 0;
        return FWindow && FObject->get_accChildCount(count) != ppAccFail;
    }
    QObject* object() const override { return FIsWidget ? FWindow.data() : nullptr; }
    QWindow* window() const override { return FWindow ? FWindow->window()->windowHandle() : nullptr; }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        TAccAnswer answer;
        if (FObject->accHitTest(x, y, answer) != ppAccOK)
            return nullptr;
        QAccessibleInterface* found = Resolve(answer);
        // A hit on the object itself is answered with null, since Qt expects a child here and
        // would otherwise descend into the same interface again.
        return found == this ? nullptr : found;
    }
    QAccessibleInterface* parent() const override
    {
        TAccAnswer answer;
        if (FObject->get_accParent(answer) != ppAccOK)
            return nullptr;
        // An object may name its own window as its parent. For the widget's bridge, resolving that
        // would lead back to this very bridge, so the step goes out to the parent widget, or to
        // the application for a top-level window.
        const auto* window = std::get_if<TWinControl*>(&answer);
        if (window && *window && (*window)->HandleAllocated() && (*window)->Widget() == FWindow) {
            QWidget* outer = FWindow->isWindow() ? nullptr : FWindow->parentWidget();
            return outer ? QAccessible::queryAccessibleInterface(outer)
                         : QAccessible::queryAccessibleInterface(qApp);
        }
        return Resolve(answer);
    }
    QAccessibleInterface* child(int index) const override
    {
        TAccAnswer answer;
        // Qt counts children from 0 and the library from 1: index 0 asks for id 1.
        if (index < 0 || FObject->get_accChild(index + 1, answer) != ppAccOK)
            return nullptr;
        return Resolve(answer);
    }
    int childCount() const override
    {
        int32_t count = 0;
        return FObject->get_accChildCount(count) == ppAccOK ? count : 0;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Comparing pointers works because InterfaceFor returns the same bridge for the same
        // object. The walk may create bridges for children not reached before.
        for (int i = 0, n = childCount(); i < n; ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* focusChild() const override
    {
        TAccAnswer answer;
        if (FObject->get_accFocus(answer) != ppAccOK)
            return nullptr;
        return Resolve(answer);
    }

    QString text(QAccessible::Text t) const override
    {
        // Result codes are ignored: a request that fails without touching the text yields an empty
        // string, as do the kinds of text not listed.
        QString text;
        switch (t) {
        case QAccessible::Name:
            FObject->get_accName(CHILDID_SELF, text);
            break;
        case QAccessible::Value:
            FObject->get_accValue(CHILDID_SELF, text);
            break;
        case QAccessible::Accelerator:
            FObject->get_accKeyboardShortcut(CHILDID_SELF, text);
            break;
        default:
            break;
        }
        return text;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        TRect r;
        if (FObject->accLocation(r) != ppAccOK)
            return {};
        // Both sides use screen coordinates, so nothing is mapped.
        return QRect(r.Left, r.Top, r.Width(), r.Height());
    }
    QAccessible::Role role() const override
    {
        int32_t role = 0;
        FObject->get_accRole(CHILDID_SELF, role);
        return RoleOf(role);
    }
    QAccessible::State state() const override
    {
        uint32_t flags = 0;
        FObject->get_accState(CHILDID_SELF, flags);
        return StateOf(flags);
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast shifts the pointer to the second base class. Returning plain `this` as void*
        // would make Qt call through the wrong table.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    // The default action under its own name ("Press", "Open" ...), and
    // taking the focus.
    QStringList actionNames() const override
    {
        QStringList names;
        QString action;
        if (FObject->get_accDefaultAction(CHILDID_SELF, action) == ppAccOK && !action.isEmpty())
            names << action;
        if (state().focusable)
            names << setFocusAction();
        return names;
    }
    void doAction(const QString& name) override
    {
        // Taking the focus is passed on without checking the state. Any other name must be among
        // the current actions, so a name that has changed since the reader fetched it does
        // nothing.
        if (name == setFocusAction())
            FObject->accSelect(SELFLAG_TAKEFOCUS, CHILDID_SELF);
        else if (actionNames().contains(name))
            FObject->accDoDefaultAction(CHILDID_SELF);
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        const QString shortcut = text(QAccessible::Accelerator);
        // The shortcut is reported for any name but the focus action, as it belongs to the default
        // action.
        return name != setFocusAction() && !shortcut.isEmpty() ? QStringList{shortcut} : QStringList{};
    }

private:
    // Turns an answer into an interface. Id 3 becomes child(2), which asks the object for id 3
    // again; a negative id ends as null through child's range check, and an empty answer is null
    // too.
    QAccessibleInterface* Resolve(const TAccAnswer& answer) const
    {
        if (const auto* id = std::get_if<int32_t>(&answer))
            return *id == CHILDID_SELF ? const_cast<TAccessibleBridge*>(this) : child(*id - 1);
        // A bridge made here inherits this bridge's window, which it needs to count as valid.
        if (const auto* object = std::get_if<std::shared_ptr<IAccessible>>(&answer))
            return InterfaceFor(*object, FWindow);
        if (const auto* window = std::get_if<TWinControl*>(&answer))
            return *window ? QAccessible::queryAccessibleInterface((*window)->Widget()) : nullptr;
        return nullptr;
    }

    // Keeps the object alive after its client has let go of it, until Qt deletes the bridge.
    std::shared_ptr<IAccessible> FObject;
    QPointer<QWidget> FWindow;
    bool FIsWidget;
};

// The window matters only on first contact; a known object keeps the bridge, and the window, it
// already has.
QAccessibleInterface* InterfaceFor(const std::shared_ptr<IAccessible>& object, QWidget* window)
{
    if (!object)
        return nullptr;
    const auto at = Bridges().find(object.get());
    if (at != Bridges().end())
        return at->second;
    auto* bridge = new TAccessibleBridge(object, window, false);
    // Registration gives the bridge its id and hands it to Qt's cache, which deletes it later.
    QAccessible::registerAccessibleInterface(bridge);
    return bridge;
}

// Asks the control behind a widget for its object, as the library asks a
// window; widgets whose control answers nothing keep Qt's own interface.
QAccessibleInterface* Factory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    TWinControl* control = widget ? FindControl(widget) : nullptr;
    // Only the control's own widget gets the object. Null lets Qt go on to its other interfaces.
    if (!control || !control->HandleAllocated() || control->Widget() != widget)
        return nullptr;
    const intptr_t reference = control->Perform(WM_GETOBJECT, 0, OBJID_CLIENT);
    // References start at 1, so a control answering 0 is never found here.
    const auto handed = Handed().find(reference);
    if (handed == Handed().end())
        return nullptr;
    // Copied before the erase, which drops the map's share. Each reference is good for one use; Qt
    // itself registers the bridge returned below.
    const std::shared_ptr<IAccessible> answer = handed->second;
    Handed().erase(handed);
    return new TAccessibleBridge(answer, widget, true);
}

} // namespace

void BindAccessibility(bool available)
{
    // Bridges already made are left alone when the factory is removed.
    if (available == Available)
        return;
    Available = available;
    if (available)
        QAccessible::installFactory(Factory);
    else
        QAccessible::removeFactory(Factory);
}

bool AccessibilityAvailable()
{
    return Available;
}

intptr_t LresultFromObject(const std::shared_ptr<IAccessible>& object)
{
    static intptr_t last = 0;
    if (!Available || !object)
        return 0;
    // The object is held here until the factory collects it. Counting up before use gives 1, 2, 3,
    // leaving 0 to mean no object.
    Handed()[++last] = object;
    return last;
}

void AccessibleObjectGone(const IAccessible* object)
{
    const auto at = Bridges().find(object);
    if (at == Bridges().end())
        return;
    // The notice must go out while the bridge still exists. Deleting it also removes its map entry
    // and may release the last share in the object, so neither `at` nor `object` may be used
    // afterwards.
    QAccessibleInterface* bridge = at->second;
    Announce(bridge, QAccessible::ObjectDestroyed);
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(bridge));
}

void NotifyWinEvent(uint32_t event, TWinControl* window, int32_t objectId, int32_t childId)
{
    // Nobody listens: no interface is made only to tell it.
    if (!Available || (!QAccessible::isActive() && !Watcher) || objectId != OBJID_CLIENT || !window ||
        !window->HandleAllocated())
        return;
    // This may call the factory and create the window's bridge on the spot. Child id 3 then
    // selects child(2); an id of 0 or less stays with the window, and a missing child means no
    // notice.
    QAccessibleInterface* target = QAccessible::queryAccessibleInterface(window->Widget());
    if (target && childId > 0)
        target = target->child(childId - 1);
    if (target)
        Announce(target, EventOf(event));
}

void SetAccessibleEventWatcher(void (*watcher)(QAccessibleEvent* event))
{
    Watcher = watcher;
}
