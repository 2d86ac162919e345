/*
 * Answers accessibility requests for toolbar and menu views and for the item viewers inside them.
 * GetAccObject makes an object on first request and enters the view in a shared watcher, whose
 * list of live views lets an object find out whether its raw pointers may still be used. The
 * methods therefore ask View() or Viewer() before touching the view. View objects lead down to
 * item objects, and an item leads on to the popup it has open. Selections that execute an item or
 * start the toolbar loop are queued and posted to a hidden window, so the request returns before
 * they run.
 */
#include "report/toolbar/ppWKDAcc.h"

#include "platform/ui/Forms.h"
#include "platform/ui/MessageHooks.h"
#include "platform/ui/MessageWindows.h"
#include "report/toolbar/ppWKDCommon.h"

#include <map>

namespace {

// Hears the end of every view that has objects, and forgets them.
class TAccWatcher : public TComponent {
public:
    TAccWatcher() : TComponent(nullptr) {}

    // The map owns the view objects, so one stays the same for its view's life, whether or not a
    // reader still holds it.
    std::map<TppWKView*, std::shared_ptr<TppWKViewAccObject>> Views;
    // Held weakly: an item's object lives as long as someone outside holds it. An expired entry is
    // refilled by the next request or swept out when a watched view goes.
    std::map<TppWKItemViewer*, std::weak_ptr<TppWKItemViewerAccObject>> Viewers;
    // Views whose objects were made, and still live.
    std::vector<TppWKView*> Live;

    void Watch(TppWKView* view)
    {
        // One entry per view, so the notification is asked for once and a single erase in
        // Notification is enough.
        if (std::find(Live.begin(), Live.end(), view) == Live.end()) {
            Live.push_back(view);
            view->FreeNotification(this);
        }
    }
    // Compares addresses without dereferencing, so it may be given a pointer to a view already
    // freed.
    bool Alive(const TppWKView* view) const
    {
        return view && std::find(Live.begin(), Live.end(), view) != Live.end();
    }

protected:
    // The view went: its objects leave the lists and their readers hear it.
    void Forget(TppWKView* view)
    {
        if (const auto at = Views.find(view); at != Views.end()) {
            // Told before the erase, because the map may hold the last reference to the object.
            AccessibleObjectGone(at->second.get());
            Views.erase(at);
        }
        // The view has already left Live, so Viewer() is null for its objects and they match here.
        // Expired entries, and objects whose viewer has left its own view, are dropped in the same
        // sweep.
        std::erase_if(Viewers, [view](const auto& entry) {
            const auto object = entry.second.lock();
            const bool gone = !object || !object->Viewer() || object->Viewer()->GetView() == view;
            if (object && gone)
                AccessibleObjectGone(object.get());
            return gone;
        });
    }

    void Notification(TComponent* component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        if (operation != opRemove)
            return;
        // The list entry is converted to the base pointer rather than the component down to a
        // view, since the component may be of another kind or partly destroyed.
        for (auto it = Live.begin(); it != Live.end(); ++it)
            if (static_cast<TComponent*>(*it) == component) {
                TppWKView* view = *it;
                // Out of Live before Forget runs: from here on the view's objects fail their
                // requests, and Forget relies on that to find them. The erase invalidates the
                // iterator, hence the return right after.
                Live.erase(it);
                Forget(view);
                return;
            }
    }
};

TAccWatcher& Watcher()
{
    // Made on first use, so views can be watched without regard to the order in which static
    // objects are constructed.
    static TAccWatcher watcher;
    return watcher;
}

bool SelfChild(int32_t child)
{
    return child == CHILDID_SELF;
}

// The system's name of the Alt key.
const QString AltKeyName = QStringLiteral("Alt");

// Queued accessibility selections, run once the current message is done.
struct TQueuedSelect {
    // Weak, so a waiting selection does not keep the object alive; an entry whose object is gone
    // when the message arrives is skipped.
    std::weak_ptr<TppWKItemViewerAccObject> Object;
    bool Execute = false;
};

std::vector<TQueuedSelect>& Queued()
{
    static std::vector<TQueuedSelect> queued;
    return queued;
}

constexpr uint32_t WM_ACCSELECT = WM_USER + 1;

// The whole window on the screen, its frame (a docked toolbar's drag handle
// and border) included.
TRect WindowScreenRect(const TWinControl* window)
{
    // A child window's bounds are relative to its parent's client area and need converting;
    // without a parent they are taken as screen coordinates already.
    const TPoint origin = window->GetParent()
                              ? window->GetParent()->ClientToScreen(window->GetBoundsRect().TopLeft())
                              : window->GetBoundsRect().TopLeft();
    return Bounds(origin.X, origin.Y, window->GetWidth(), window->GetHeight());
}

// The hidden window is made by the first queued selection, and its handler empties the queue.
TMessageWindowHandle SelectWindow()
{
    static const TMessageWindowHandle window = AllocateHWnd([](TMessage& message) {
        if (message.Msg != WM_ACCSELECT)
            return;
        std::vector<TQueuedSelect> queued;
        // Taken out before running, since HandleAccSelect can enter a toolbar loop in which
        // further selections are queued; those go to the fresh list and cannot disturb this
        // iteration. With two selections and two posted messages, the first message runs both and
        // the second finds nothing.
        queued.swap(Queued());
        for (const TQueuedSelect& entry : queued)
            if (const auto object = entry.Object.lock())
                object->HandleAccSelect(entry.Execute);
    });
    return window;
}

} // namespace

std::shared_ptr<TppWKViewAccObject> GetAccObject(TppWKView* view)
{
    TAccWatcher& watcher = Watcher();
    // A reference into the map, so the assignment below fills the entry itself. The view must be
    // alive, as Watch asks it for its free notification.
    std::shared_ptr<TppWKViewAccObject>& object = watcher.Views[view];
    if (!object) {
        object = std::make_shared<TppWKViewAccObject>(view);
        watcher.Watch(view);
    }
    return object;
}

void AnswerAccObjectRequest(TppWKView* view, TMessage& message)
{
    // Requests for another object id leave the result as it was.
    if (message.LParam == OBJID_CLIENT && view)
        message.Result = LresultFromObject(GetAccObject(view));
}

std::shared_ptr<TppWKItemViewerAccObject> GetAccObject(TppWKItemViewer* viewer)
{
    TAccWatcher& watcher = Watcher();
    std::shared_ptr<TppWKItemViewerAccObject> object = watcher.Viewers[viewer].lock();
    if (!object) {
        object = std::make_shared<TppWKItemViewerAccObject>(viewer->GetView(), viewer);
        watcher.Viewers[viewer] = object;
        // The view is watched even if its own object was never asked for; otherwise Viewer() would
        // take it for dead and the new object would fail every request.
        watcher.Watch(viewer->GetView());
    }
    return object;
}

// ---------------------------------------------------------------------------
// View objects

TppWKViewAccObject::TppWKViewAccObject(TppWKView* view) : FView(view) {}

TppWKView* TppWKViewAccObject::View() const
{
    // FView can dangle once the view is freed, so it is handed out only after the watcher confirms
    // it.
    return Watcher().Alive(FView) ? FView : nullptr;
}

// Built anew on each call, so child ids follow the current state: if the second of three viewers
// is not accessible, id 2 means the third. An id kept by a reader can shift when items change.
// Empty for a view that is gone.
std::vector<TppWKItemViewer*> TppWKViewAccObject::AccessibleViewers() const
{
    std::vector<TppWKItemViewer*> viewers;
    if (TppWKView* view = View())
        for (int32_t i = 0; i < view->GetViewerCount(); ++i)
            if (view->GetViewer(i)->IsAccessible())
                viewers.push_back(view->GetViewer(i));
    return viewers;
}

int32_t TppWKViewAccObject::accDoDefaultAction(int32_t child)
{
    if (!View())
        return ppAccFail;
    // A bar or menu has no default action of its own. Its items are addressed through their own
    // objects, so a child id other than self is an invalid argument here and in the methods below.
    return SelfChild(child) ? ppAccFalse : ppAccInvalidArg;
}

int32_t TppWKViewAccObject::accHitTest(int32_t x, int32_t y, TppWKAccAnswer& answer)
{
    TppWKView* view = View();
    if (!view || !view->GetWindow())
        return ppAccFail;
    TWinControl* window = view->GetWindow();
    if (!PtInRect(WindowScreenRect(window), {x, y}))
        return ppAccFalse;
    // Child bounds and viewer positions are in client coordinates, while the test above used the
    // screen rectangle with the frame.
    const TPoint local = window->ScreenToClient({x, y});
    // Hosted windows come before the viewers, because a control lying over its item answers for
    // itself. A point on the frame or in a gap between items falls through to the view.
    for (int32_t i = 0; i < window->GetControlCount(); ++i) {
        auto* child = dynamic_cast<TWinControl*>(window->GetControl(i));
        if (child && child->GetVisible() && PtInRect(child->GetBoundsRect(), local)) {
            answer = child;
            return ppAccOK;
        }
    }
    if (TppWKItemViewer* viewer = view->ViewerFromPoint(local))
        answer = GetAccObject(viewer);
    else
        answer = CHILDID_SELF;
    return ppAccOK;
}

int32_t TppWKViewAccObject::accLocation(TRect& rect)
{
    TppWKView* view = View();
    if (!view || !view->GetWindow())
        return ppAccFail;
    rect = WindowScreenRect(view->GetWindow());
    return ppAccOK;
}

int32_t TppWKViewAccObject::accNavigate(int32_t direction, TppWKAccAnswer& answer)
{
    if (!View())
        return ppAccFail;
    const std::vector<TppWKItemViewer*> viewers = AccessibleViewers();
    // Sideways moves from a view are not answered, nor is anything in a view without accessible
    // items.
    if (viewers.empty() || (direction != NAVDIR_FIRSTCHILD && direction != NAVDIR_LASTCHILD))
        return ppAccFalse;
    answer = GetAccObject(direction == NAVDIR_FIRSTCHILD ? viewers.front() : viewers.back());
    return ppAccOK;
}

int32_t TppWKViewAccObject::accSelect(int32_t /*flags*/, int32_t child)
{
    if (!View())
        return ppAccFail;
    return SelfChild(child) ? ppAccMemberNotFound : ppAccInvalidArg;
}

int32_t TppWKViewAccObject::get_accChild(int32_t id, TppWKAccAnswer& answer)
{
    if (!View())
        return ppAccFail;
    if (id == CHILDID_SELF) {
        answer = CHILDID_SELF;
        return ppAccOK;
    }
    const std::vector<TppWKItemViewer*> viewers = AccessibleViewers();
    // Ids start at 1: with three accessible viewers 1 to 3 are valid, id 3 is index 2, and 4 is
    // refused.
    if (id < 1 || id > static_cast<int32_t>(viewers.size()))
        return ppAccInvalidArg;
    TppWKItemViewer* viewer = viewers[static_cast<size_t>(id - 1)];
    auto* control = dynamic_cast<TppWKControlItem*>(viewer->GetItem());
    // An item hosting a window control answers with that window, so the reader meets the control's
    // own accessibility. A hosted control that is not a window is covered by the viewer's object.
    if (auto* window = control ? dynamic_cast<TWinControl*>(control->GetControl()) : nullptr)
        answer = window;
    else
        answer = GetAccObject(viewer);
    return ppAccOK;
}

int32_t TppWKViewAccObject::get_accChildCount(int32_t& count)
{
    if (!View())
        return ppAccFail;
    // Counts the same list that get_accChild indexes, so ids 1 to count are the valid ones.
    count = static_cast<int32_t>(AccessibleViewers().size());
    return ppAccOK;
}

int32_t TppWKViewAccObject::get_accDefaultAction(int32_t child, QString& /*action*/)
{
    if (!View())
        return ppAccFail;
    return SelfChild(child) ? ppAccFalse : ppAccInvalidArg;
}

int32_t TppWKViewAccObject::get_accFocus(TppWKAccAnswer& answer)
{
    // Cleared even when the view is gone. The view does not report focus itself; the selected
    // item's object does so while the modal loop runs.
    answer = std::monostate{};
    return View() ? ppAccFalse : ppAccFail;
}

int32_t TppWKViewAccObject::get_accKeyboardShortcut(int32_t child, QString& shortcut)
{
    TppWKView* view = View();
    if (!view)
        return ppAccFail;
    if (!SelfChild(child))
        return ppAccInvalidArg;
    // Only a menu bar has a key of its own, the bare Alt key.
    if (!view->GetStyle().Contains(vsMenuBar))
        return ppAccFalse;
    shortcut = AltKeyName;
    return ppAccOK;
}

int32_t TppWKViewAccObject::get_accName(int32_t child, QString& name)
{
    TppWKView* view = View();
    if (!view)
        return ppAccFail;
    if (!SelfChild(child))
        return ppAccInvalidArg;
    // A popup takes the caption of the item that opened it, without accelerator marks; a view with
    // no open parent item uses its window's text, or an empty name without a window.
    TppWKView* parent = view->GetParentView();
    if (parent && parent->GetOpenViewer())
        name = StripAccelerators(parent->GetOpenViewer()->DisplayCaption());
    else
        name = view->GetWindow() ? view->GetWindow()->GetText() : QString();
    return ppAccOK;
}

int32_t TppWKViewAccObject::get_accParent(TppWKAccAnswer& answer)
{
    TppWKView* view = View();
    if (!view)
        return ppAccFail;
    // The reverse of the item's get_accChild: an open popup's parent is the item it hangs from,
    // and a top-level view's parent is its window.
    TppWKView* parent = view->GetParentView();
    if (parent && parent->GetOpenViewer())
        answer = GetAccObject(parent->GetOpenViewer());
    else
        answer = view->GetWindow();
    return ppAccOK;
}

int32_t TppWKViewAccObject::get_accRole(int32_t child, int32_t& role)
{
    TppWKView* view = View();
    if (!view)
        return ppAccFail;
    if (!SelfChild(child))
        return ppAccInvalidArg;
    // Popup is tested first, so a popup view is a popup menu even if its style includes the menu
    // bar flag.
    role = view->IsPopup()                        ? ROLE_SYSTEM_MENUPOPUP
           : view->GetStyle().Contains(vsMenuBar) ? ROLE_SYSTEM_MENUBAR
                                                  : ROLE_SYSTEM_TOOLBAR;
    return ppAccOK;
}

int32_t TppWKViewAccObject::get_accState(int32_t child, uint32_t& state)
{
    if (!View())
        return ppAccFail;
    if (!SelfChild(child))
        return ppAccInvalidArg;
    state = 0;
    return ppAccOK;
}

int32_t TppWKViewAccObject::get_accValue(int32_t child, QString& /*value*/)
{
    if (!View())
        return ppAccFail;
    return SelfChild(child) ? ppAccFalse : ppAccInvalidArg;
}

// ---------------------------------------------------------------------------
// Item viewer objects

TppWKItemViewerAccObject::TppWKItemViewerAccObject(TppWKView* view, TppWKItemViewer* viewer)
    : FView(view), FViewer(viewer)
{
}

TppWKItemViewer* TppWKItemViewerAccObject::Viewer() const
{
    // The order matters: FView may be asked for the index only once it is known to live. A viewer
    // its view no longer lists gives null, as does a view that is gone.
    return Watcher().Alive(FView) && FView->IndexOf(FViewer) >= 0 ? FViewer : nullptr;
}

// Whether the view's window can take a selection now. Call it after Viewer() has succeeded, since
// it uses both pointers unchecked; Executable has the same precondition.
bool TppWKItemViewerAccObject::WindowSelectable() const
{
    TWinControl* window = FView->GetWindow();
    if (!window || !window->GetVisible() || FViewer->GetItem()->GetComponentState().Contains(csDesigning))
        return false;
    // A disabled ancestor blocks the window as well, even if the window itself is enabled.
    for (const TWinControl* w = window; w; w = w->GetParent())
        if (!w->GetEnabled())
            return false;
    // A view already in its modal loop is taking input, so the active form does not matter.
    if (FView->GetState().Contains(vsModal))
        return true;
    const TForm* active = Screen()->GetActiveForm();
    return ApplicationActive() && active &&
           (static_cast<const TWinControl*>(active) == window || active->ContainsControl(window));
}

bool TppWKItemViewerAccObject::Executable() const
{
    return FViewer->IsAccessible() && FViewer->GetItem()->GetEnabled() &&
           FViewer->GetItem()->GetItemStyle().Contains(wkisSelectable) && WindowSelectable();
}

void TppWKItemViewerAccObject::QueueSelect(bool aExecute)
{
    // Queued before the post, so the handler finds the entry. The item runs from the message loop,
    // after the reader's request has returned, because executing it or entering the loop may take
    // long.
    Queued().push_back({GetAccObject(FViewer), aExecute});
    PostMessage(SelectWindow(), WM_ACCSELECT);
}

int32_t TppWKItemViewerAccObject::accDoDefaultAction(int32_t child)
{
    if (!Viewer())
        return ppAccFail;
    if (!SelfChild(child))
        return ppAccInvalidArg;
    if (!Executable())
        return ppAccFail;
    // For an item whose popup is open the default action closes it, at once and without the queue.
    // On a top-level bar the modal loop ends too; inside a popup menu the loop goes on.
    if (FView->GetOpenViewer() == FViewer) {
        FView->CloseChildPopups();
        if (FView->GetState().Contains(vsModal) && !FView->IsPopup())
            FView->EndModal();
        return ppAccOK;
    }
    // The selection shows immediately; only the execution waits.
    FView->Select(FViewer, false);
    FView->ScrollSelectedIntoView();
    QueueSelect(true);
    return ppAccOK;
}

int32_t TppWKItemViewerAccObject::accHitTest(int32_t x, int32_t y, TppWKAccAnswer& answer)
{
    if (!Viewer())
        return ppAccFail;
    TRect r;
    accLocation(r);
    if (!PtInRect(r, {x, y}))
        return ppAccFalse;
    answer = CHILDID_SELF;
    return ppAccOK;
}

int32_t TppWKItemViewerAccObject::accLocation(TRect& rect)
{
    if (!Viewer() || !FView->GetWindow())
        return ppAccFail;
    const TRect& b = FViewer->GetBoundsRect();
    // Viewer bounds are in the window's client coordinates, so the corner is converted and the
    // size carried over.
    const TPoint origin = FView->GetWindow()->ClientToScreen(b.TopLeft());
    rect = Bounds(origin.X, origin.Y, b.Width(), b.Height());
    return ppAccOK;
}

int32_t TppWKItemViewerAccObject::accNavigate(int32_t direction, TppWKAccAnswer& answer)
{
    if (!Viewer())
        return ppAccFail;
    if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) {
        // An item's sole child is the popup it has open, so first and last child lead to the same
        // view.
        if (FView->GetOpenViewer() != FViewer || !FView->GetOpenViewerView())
            return ppAccFalse;
        answer = GetAccObject(FView->GetOpenViewerView());
        return ppAccOK;
    }
    const std::vector<TppWKItemViewer*> viewers = GetAccObject(FView)->AccessibleViewers();
    const auto at = std::find(viewers.begin(), viewers.end(), FViewer);
    // A viewer that is not accessible itself has no place in the order and so no neighbours.
    if (at == viewers.end())
        return ppAccFalse;
    // Vertical, horizontal and logical directions count alike, whichever way the bar lies. There
    // is no wrapping: the first item has nothing before it and the last nothing after.
    const bool back = direction == NAVDIR_UP || direction == NAVDIR_LEFT || direction == NAVDIR_PREVIOUS;
    const bool forward = direction == NAVDIR_DOWN || direction == NAVDIR_RIGHT || direction == NAVDIR_NEXT;
    if (back && at != viewers.begin()) {
        answer = GetAccObject(*(at - 1));
        return ppAccOK;
    }
    if (forward && at + 1 != viewers.end()) {
        answer = GetAccObject(*(at + 1));
        return ppAccOK;
    }
    return ppAccFalse;
}

int32_t TppWKItemViewerAccObject::accSelect(int32_t flags, int32_t child)
{
    if (!Viewer())
        return ppAccFail;
    // Compared for equality, so taking focus combined with any other selection flag is refused.
    if (!SelfChild(child) || flags != SELFLAG_TAKEFOCUS)
        return ppAccInvalidArg;
    // A clipped item qualifies too, as the scroll below may bring it into view.
    if (!WindowSelectable() || !(FViewer->GetShow() || FViewer->GetClipped()))
        return ppAccFail;
    FView->Select(FViewer, false);
    FView->ScrollSelectedIntoView();
    // A top-level bar outside its loop still has to enter it to take the keyboard, which is
    // queued; in a popup or a running loop the selection is enough.
    if (!FView->GetParentView() && !FView->GetState().Contains(vsModal))
        QueueSelect(false);
    return ppAccOK;
}

int32_t TppWKItemViewerAccObject::get_accChild(int32_t id, TppWKAccAnswer& answer)
{
    if (!Viewer())
        return ppAccFail;
    if (id == CHILDID_SELF) {
        answer = CHILDID_SELF;
        return ppAccOK;
    }
    if (id != 1 || FView->GetOpenViewer() != FViewer || !FView->GetOpenViewerView())
        return ppAccInvalidArg;
    answer = GetAccObject(FView->GetOpenViewerView());
    return ppAccOK;
}

int32_t TppWKItemViewerAccObject::get_accChildCount(int32_t& count)
{
    if (!Viewer())
        return ppAccFail;
    count = FView->GetOpenViewer() == FViewer ? 1 : 0;
    return ppAccOK;
}

int32_t TppWKItemViewerAccObject::get_accDefaultAction(int32_t child, QString& action)
{
    if (!Viewer())
        return ppAccFail;
    if (!SelfChild(child))
        return ppAccInvalidArg;
    if (!Executable())
        return ppAccFalse;
    // The names follow what accDoDefaultAction does: an open item closes, and that is tested
    // before the submenu style, which would otherwise say "Open".
    if (FView->GetOpenViewer() == FViewer)
        action = QStringLiteral("Close");
    else if (FViewer->GetItem()->GetItemStyle().Contains(wkisSubmenu))
        action = QStringLiteral("Open");
    else if (FView->IsPopup() || FView->GetStyle().Contains(vsMenuBar))
        action = QStringLiteral("Execute");
    else
        action = QStringLiteral("Press");
    return ppAccOK;
}

int32_t TppWKItemViewerAccObject::get_accFocus(TppWKAccAnswer& answer)
{
    if (!Viewer())
        return ppAccFail;
    // An item selected outside the modal loop is merely hot, not focused.
    if (!FView->GetState().Contains(vsModal) || FView->GetSelected() != FViewer) {
        answer = std::monostate{};
        return ppAccFalse;
    }
    answer = CHILDID_SELF;
    return ppAccOK;
}

int32_t TppWKItemViewerAccObject::get_accKeyboardShortcut(int32_t child, QString& shortcut)
{
    if (!Viewer())
        return ppAccFail;
    if (!SelfChild(child))
        return ppAccInvalidArg;
    // An item that does not show its caption offers no accelerator.
    const QChar accel = FViewer->ShowsCaption() ? AcceleratorOf(FViewer->DisplayCaption()) : QChar();
    if (accel.isNull())
        return ppAccFalse;
    shortcut = accel.toLower();
    // With accelerator F, an item on a bar answers "Alt+f" and one in a popup just "f", since an
    // open menu takes the bare letter.
    if (!FView->IsPopup())
        shortcut = AltKeyName + QLatin1Char('+') + shortcut;
    return ppAccOK;
}

int32_t TppWKItemViewerAccObject::get_accName(int32_t child, QString& name)
{
    if (!Viewer())
        return ppAccFail;
    if (!SelfChild(child))
        return ppAccInvalidArg;
    name = StripAccelerators(FViewer->DisplayCaption());
    const QString shortCut = FViewer->GetItem()->GetShortCutText();
    // Menu-style items carry their shortcut after a tab, such as "Save", tab, "Ctrl+S";
    // toolbar-style items give the caption alone.
    if (!FViewer->IsToolbarStyle() && !shortCut.isEmpty())
        name += QLatin1Char('\t') + shortCut;
    return ppAccOK;
}

int32_t TppWKItemViewerAccObject::get_accParent(TppWKAccAnswer& answer)
{
    if (!Viewer())
        return ppAccFail;
    answer = GetAccObject(FView);
    return ppAccOK;
}

int32_t TppWKItemViewerAccObject::get_accRole(int32_t child, int32_t& role)
{
    if (!Viewer())
        return ppAccFail;
    if (!SelfChild(child))
        return ppAccInvalidArg;
    role = FViewer->AccessibleRole();
    return ppAccOK;
}

int32_t TppWKItemViewerAccObject::get_accState(int32_t child, uint32_t& state)
{
    if (!Viewer())
        return ppAccFail;
    if (!SelfChild(child))
        return ppAccInvalidArg;
    const TppWKCustomItem* item = FViewer->GetItem();
    state = 0;
    if (FView->GetSelected() == FViewer) {
        // Selection alone is hot tracking; focus needs the modal loop, and pressed needs the mouse
        // over the item while the view has the capture.
        state |= STATE_SYSTEM_HOTTRACKED;
        if (FView->GetState().Contains(vsModal))
            state |= STATE_SYSTEM_FOCUSED;
        if (FView->GetMouseOverSelected() && FView->GetCapture())
            state |= STATE_SYSTEM_PRESSED;
    }
    if (item->GetItemStyle().Contains(wkisSubmenu))
        state |= STATE_SYSTEM_HASPOPUP;
    // Clipped items are not reported as invisible; the same test decides in accSelect whether an
    // item may be selected.
    if (FViewer->GetShow() || FViewer->GetClipped()) {
        if (WindowSelectable())
            state |= STATE_SYSTEM_FOCUSABLE;
    } else {
        state |= STATE_SYSTEM_INVISIBLE;
    }
    // Items that cannot be selected by their style count as unavailable even while enabled.
    if (!item->GetEnabled() || !item->GetItemStyle().Contains(wkisSelectable))
        state |= STATE_SYSTEM_UNAVAILABLE;
    if (item->GetChecked())
        state |= STATE_SYSTEM_CHECKED;
    return ppAccOK;
}

int32_t TppWKItemViewerAccObject::get_accValue(int32_t child, QString& value)
{
    if (!Viewer())
        return ppAccFail;
    if (!SelfChild(child))
        return ppAccInvalidArg;
    // Cleared first, so no text of the caller's remains when the viewer has no value.
    value.clear();
    return FViewer->AccessibleValue(value) ? ppAccOK : ppAccFalse;
}

void TppWKItemViewerAccObject::HandleAccSelect(bool aExecute)
{
    // Tested again because the item may have been disabled, hidden or removed between queueing and
    // this message. Viewer() comes first, as the other two use its pointers.
    if (!Viewer() || (aExecute && !Executable()) || (!aExecute && !WindowSelectable()))
        return;
    FView->Select(FViewer, false);
    FView->ScrollSelectedIntoView();
    // Inside a running loop the item is executed in place, as no second loop is needed; a plain
    // selection is then already complete.
    if (FView->GetState().Contains(vsModal)) {
        if (aExecute)
            FView->ExecuteSelected(false);
    } else if (!FView->GetParentView() && !GetCaptureControl()) {
        // Reached for a top-level view outside its loop while no control holds the mouse capture.
        // The loop is told that accessibility started it and, if asked, to execute the item
        // selected above.
        TppWKEnterToolbarLoopOptions options{wketFromMSAA};
        if (aExecute)
            options.Include(wketExecuteSelected);
        FView->EnterToolbarLoop(options);
    }
}
