/*
 * Opens popup windows next to their parent item or at a point, and runs the modal loop that feeds
 * them input. OpenPopup builds and sizes a window, has its place computed in screen coordinates,
 * links it to the parent view and shows it. The loop holds the mouse capture, reads the queue
 * itself and hands each message to a view in the chain of open popups. A view ends the loop by
 * recording a done action or losing the capture. That action is copied out and carried out only
 * after the loop's popups are closed.
 */
#include "report/toolbar/ppWKDPopup.h"

#include "report/toolbar/ppWKDAnim.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/InputQueue.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/SystemSounds.h"
#include "report/toolbar/ppWKDAcc.h"
#include "report/toolbar/ppWKDCommon.h"

#include <algorithm>

namespace {

bool Overlaps(const TRect& a, const TRect& b)
{
    TRect common;
    return IntersectRect(common, a, b);
}

// Counts only viewers that lie wholly inside the candidate; one that is partly covered doesn't
// count against a place.
int CoveredViewers(const TRect& candidate, const std::vector<TRect>& viewers)
{
    int covered = 0;
    for (const auto& r : viewers)
        if (r.Left >= candidate.Left && r.Top >= candidate.Top && r.Right <= candidate.Right &&
            r.Bottom <= candidate.Bottom)
            ++covered;
    return covered;
}

// Shows the popup with its sound. The first sound of the process loads the
// sound library and reaches the sound server, which would hold the menu
// back: that first time the menu is shown and painted before the sound
// starts; afterwards the sound starts first, so that it is heard with the
// menu.
void ShowWithSound(TppWKPopupWindow* window, bool sound)
{
    // Shared by the whole process. A silent popup leaves it alone, so the slow first sound is
    // still treated as the first.
    static bool soundedBefore = false;
    if (sound && soundedBefore)
        PlaySystemSound(QStringLiteral("MenuPopup"));
    window->SetVisible(true);
    if (sound && !soundedBefore) {
        window->Update();
        PlaySystemSound(QStringLiteral("MenuPopup"));
        soundedBefore = true;
    }
}

} // namespace

// Works only on screen rectangles and changes rec in place: the vertical fit, the horizontal fit,
// then keeping clear of the parent's viewers, and at the end the animation direction from the
// final position. The result tells whether a submenu went to the left.
bool PlacePopup(TppWKPopupPositionRec& rec, const TppWKPopupParentInfo& parent)
{
    const TRect& mon = rec.MonitorRect;
    const TRect& pir = rec.ParentItemRect;
    bool opposite = false;
    // Vertical fit.
    if (rec.Y + rec.H > mon.Bottom && !parent.VerticalToolbar) {
        // The bottom edge of a popup turned upwards. A drop-down 200 high under an item whose top
        // is 880 moves to 680; a submenu lines up with the bottom of its parent entry instead. If
        // there is no room above either, the popup stays and is pushed up by the clamp below.
        const int32_t reference = rec.PositionAsSubmenu ? pir.Bottom + rec.NCSizeY : pir.Top;
        if (reference - rec.H >= mon.Top)
            rec.Y = reference - rec.H;
    }
    // The top edge is applied last, so a popup taller than the monitor loses its lower part and
    // not its beginning.
    rec.Y = std::max(std::min(rec.Y, mon.Bottom - rec.H), mon.Top);
    if (rec.PositionAsSubmenu) {
        // Runs at most twice. A submenu told to open on the left without room there clears
        // Opposite and tries the right; if that fails too, it goes left after all and is held at
        // the monitor's edge.
        for (;;) {
            if (!rec.Opposite && rec.X + rec.W <= mon.Right)
                break;
            // With a parent entry at 300, a border of 3 and a width of 120 this gives 183, so the
            // popup ends at 303 and overlaps the entry by its border.
            const int32_t left = parent.Exists ? pir.Left + rec.NCSizeX - rec.W : rec.X - rec.W;
            if (rec.Opposite && left < mon.Left) {
                rec.Opposite = false;
                continue;
            }
            rec.X = left;
            opposite = true;
            break;
        }
        rec.X = std::max(rec.X, mon.Left);
    } else {
        // The start position had the full width taken off for right alignment; adding it back puts
        // the popup's left edge at the point.
        if (!parent.Exists && rec.Alignment == wkpaRight && rec.X < mon.Left)
            rec.X += rec.W;
        if (rec.X + rec.W > mon.Right) {
            // A left-aligned popup at a point flips to the point's other side; the others slide
            // back until they fit.
            if (parent.Exists || rec.Alignment != wkpaLeft)
                rec.X = mon.Right - rec.W;
            else
                rec.X -= rec.W;
        }
        rec.X = std::max(rec.X, mon.Left);
    }
    // A submenu overlaps its parent entry by the border on purpose; only
    // drop-downs keep clear of the parent's viewers.
    if (parent.Exists && !rec.PositionAsSubmenu) {
        // Built anew on each call, because X and Y change between the tests.
        auto place = [&] { return Bounds(rec.X, rec.Y, rec.W, rec.H); };
        if (parent.VerticalToolbar) {
            // The place to the right of the item wins if it covers fewer viewers or if the present
            // place hides the item itself.
            if (pir.Right + rec.W <= mon.Right) {
                const TRect there = Bounds(pir.Right, rec.Y, rec.W, rec.H);
                if (CoveredViewers(there, parent.Viewers) < CoveredViewers(place(), parent.Viewers) ||
                    Overlaps(place(), pir))
                    rec.X = pir.Right;
            }
            // Still on top of the item: go below it, or above when the space below is too short.
            if (Overlaps(place(), pir)) {
                rec.Y = pir.Bottom + rec.H > mon.Bottom ? pir.Top - rec.H : pir.Bottom;
                rec.Y = std::max(rec.Y, mon.Top);
            }
        } else {
            if (pir.Top - rec.H >= mon.Top) {
                const TRect above = Bounds(rec.X, pir.Top - rec.H, rec.W, rec.H);
                if (CoveredViewers(above, parent.Viewers) < CoveredViewers(place(), parent.Viewers) ||
                    Overlaps(place(), pir))
                    rec.Y = pir.Top - rec.H;
            }
            // Neither below nor above kept the item free, so the popup goes beside it, on the
            // right if it fits there.
            if (Overlaps(place(), pir)) {
                rec.X = pir.Right + rec.W > mon.Right ? pir.Left - rec.W : pir.Right;
                rec.X = std::max(rec.X, mon.Left);
            }
        }
    }
    rec.AnimDir = {};
    if (rec.PositionAsSubmenu) {
        // The two centres are compared, since a submenu overlaps its entry by the border and its
        // edges would not tell the side.
        rec.AnimDir.Include(rec.X + rec.W / 2 < (pir.Left + pir.Right) / 2 ? wkadLeft : wkadRight);
    } else {
        // Both axes can count: a popup whose corner lies at the clicked point gets down and right.
        // One that overlaps its parent in both directions gets no direction, and SetVisible then
        // animates it only by fading.
        if (rec.Y >= pir.Bottom)
            rec.AnimDir.Include(wkadDown);
        else if (rec.Y + rec.H <= pir.Top)
            rec.AnimDir.Include(wkadUp);
        if (rec.X >= pir.Right)
            rec.AnimDir.Include(wkadRight);
        else if (rec.X + rec.W <= pir.Left)
            rec.AnimDir.Include(wkadLeft);
    }
    return opposite;
}

// ---------------------------------------------------------------------------
// Opening popups (operations of the item)

std::unique_ptr<TppWKPopupWindow> TppWKCustomItem::CreatePopupWindow(TppWKView* parentView, bool customizing)
{
    return std::make_unique<TppWKPopupWindow>(nullptr, parentView, this, customizing);
}

// Collects the screen rectangles of the parent's shown viewers for PlacePopup, which needs no
// views or windows of its own.
void TppWKCustomItem::GetPopupPosition(TppWKView* parentView, TppWKPopupWindow* popupWindow,
                                       TppWKPopupPositionRec& positionRec)
{
    TppWKPopupParentInfo parent;
    if (parentView) {
        parent.Exists = true;
        parent.VerticalToolbar = parentView->IsToolbar() && parentView->GetOrientation() == wkvoVertical;
        if (TWinControl* window = parentView->GetWindow())
            for (int32_t i = 0; i < parentView->GetViewerCount(); ++i) {
                TppWKItemViewer* v = parentView->GetViewer(i);
                if (!v->GetShow())
                    continue;
                const TRect& r = v->GetBoundsRect();
                const TPoint origin = window->ClientToScreen({r.Left, r.Top});
                parent.Viewers.push_back(Bounds(origin.X, origin.Y, r.Width(), r.Height()));
            }
    }
    // Kept as state of the new popup's view, where OpenPopup reads it for the next submenu, so a
    // chain that turned left goes on to the left.
    if (PlacePopup(positionRec, parent) && popupWindow)
        popupWindow->GetView()->Include(vsOppositePopup);
}

// Without a parent view the caller owns the returned window, as PopupModal does. Otherwise it is
// handed to the parent view, whose CloseChildPopups deletes the popup it holds open.
TppWKPopupWindow* TppWKCustomItem::OpenPopup(TppWKView* parentView, TppWKItemViewer* parentViewer,
                                             bool positionAsSubmenu, bool selectFirstItem, bool customizing,
                                             const TPoint& popupPoint, TppWKPopupAlignment alignment)
{
    // When the subitems come from another item, that item's popup handler runs first. Both calls
    // come before the window is created, so items the handlers add or remove are settled by the
    // time its view is built.
    TppWKCustomItem* source = SubitemsSource();
    if (source != this)
        source->DoPopup(this, true);
    DoPopup(this, false);
    TppWKView* chevronParent = GetChevronParentView();
    std::unique_ptr<TppWKPopupWindow> window = CreatePopupWindow(parentView, customizing);
    TppWKPopupView* view = window->GetView();
    const TPoint border = window->BorderSize();
    if (chevronParent) {
        view->SetChevronParentView(chevronParent);
        view->SetIsToolbar(true);
        if (chevronParent->GetStyle().Contains(vsAlwaysShowHints))
            view->SetStyle(view->GetStyle() + TppWKViewStyle{vsAlwaysShowHints});
        window->SetColor(clBtnFace);
        // Comes after the chevron parent and the toolbar flag are set, so the new viewers are made
        // with both in place.
        view->RecreateAllViewers();
    }
    TRect parentItemRect;
    TRect monitor;
    if (parentView) {
        // The parent's layout may be out of date, and the viewer's bounds are the anchor for
        // everything below. A parent view must come with a viewer and a window here.
        parentView->ValidatePositions();
        const TRect& r = parentViewer->GetBoundsRect();
        const TPoint origin = parentView->GetWindow()->ClientToScreen({r.Left, r.Top});
        parentItemRect = Bounds(origin.X, origin.Y, r.Width(), r.Height());
        // A monitor already fixed for the parent is taken over, which keeps a chain of menus on
        // one monitor.
        monitor = parentView->GetMonitorRect().IsEmpty() ? MonitorRectOfRect(parentItemRect, false)
                                                          : parentView->GetMonitorRect();
    } else {
        // A point becomes a rectangle of zero size, so PlacePopup can treat it like a parent item.
        parentItemRect = Rect(popupPoint.X, popupPoint.Y, popupPoint.X, popupPoint.Y);
        monitor = MonitorRectOfPoint(popupPoint, false);
    }
    view->SetMonitorRect(monitor);
    // A chevron popup wraps at the monitor's width, while a menu scrolls within its height. The
    // layout knows only the client area, so both borders come off: 1080 with a border of 3 leaves
    // 1074.
    if (chevronParent)
        view->SetWrapOffset(monitor.Width() - 2 * border.X);
    else
        view->SetMaxHeight(monitor.Height() - 2 * border.Y);
    if (selectFirstItem) {
        view->ValidatePositions();
        view->Select(view->FirstSelectable(), false);
    }
    TPoint size;
    // The width and height are read from the window below, so the layout has to size it first.
    view->UpdatePositions(size);
    TppWKPopupPositionRec rec;
    rec.PositionAsSubmenu = positionAsSubmenu;
    rec.Alignment = alignment;
    rec.Opposite = parentView && parentView->GetState().Contains(vsOppositePopup);
    rec.MonitorRect = monitor;
    rec.ParentItemRect = parentItemRect;
    rec.NCSizeX = border.X;
    rec.NCSizeY = border.Y;
    rec.W = window->GetWidth();
    rec.H = window->GetHeight();
    const bool verticalToolbar = parentView && parentView->IsToolbar() && parentView->GetOrientation() == wkvoVertical;
    if (!parentView) {
        rec.X = popupPoint.X - (alignment == wkpaRight ? rec.W : alignment == wkpaCenter ? rec.W / 2 : 0);
        rec.Y = popupPoint.Y;
    } else if (positionAsSubmenu) {
        // Moving back by the border on both axes lets the submenu overlap the entry: an entry
        // ending at 200 with a border of 3 starts it at 197.
        rec.X = parentItemRect.Right - border.X;
        rec.Y = parentItemRect.Top - border.Y;
    } else if (chevronParent) {
        if (chevronParent->GetOrientation() == wkvoVertical) {
            rec.X = parentItemRect.Left - rec.W;
            rec.Y = parentItemRect.Top;
        } else {
            rec.X = parentItemRect.Right - rec.W;
            rec.Y = parentItemRect.Bottom;
        }
    } else if (verticalToolbar) {
        rec.X = parentItemRect.Left - rec.W;
        rec.Y = parentItemRect.Top;
    } else {
        rec.X = ppWKSystemSettings().MenuDropAlignment != 0 ? parentItemRect.Right - rec.W : parentItemRect.Left;
        rec.Y = parentItemRect.Bottom;
    }
    GetPopupPosition(parentView, window.get(), rec);
    // Must be set before the window is shown, because SetVisible chooses the animation from it.
    window->SetAnimationDirection(rec.AnimDir);
    window->SetBounds(rec.X, rec.Y, rec.W, rec.H);
    TppWKPopupWindow* raw = window.release();
    if (parentView) {
        parentView->SetOpenPopup(raw, view, parentViewer);
        if (parentView->IsToolbar()) {
            parentView->Include(vsDropDownMenus);
            parentView->Invalidate(parentViewer);
            // Paints the parent's button in its open state right away, before the popup appears.
            if (parentView->GetWindow())
                parentView->GetWindow()->Update();
        }
    }
    view->Include(vsDrawInOrder);
    ShowWithSound(raw, rec.PlaySound && SoundEventEnabled(QStringLiteral("MenuPopup")));
    NotifyWinEvent(EVENT_SYSTEM_MENUPOPUPSTART, raw, OBJID_CLIENT, CHILDID_SELF);
    // The entry was selected before the window was visible; its focus event waits until the
    // popup's start event has gone out.
    if (view->GetSelected())
        view->NotifyFocusEvent();
    return raw;
}

// Closes the chain from the deepest popup upwards. The three fields are cleared before the delete,
// so nothing that runs while the window is destroyed finds it through this view.
void TppWKView::CloseChildPopups()
{
    if (FOpenViewerView)
        FOpenViewerView->CloseChildPopups();
    StopTimer(1);
    TppWKPopupWindow* window = FOpenViewerWindow;
    TppWKItemViewer* viewer = FOpenViewer;
    FOpenViewerWindow = nullptr;
    FOpenViewerView = nullptr;
    FOpenViewer = nullptr;
    delete window;
    if (viewer)
        Invalidate(viewer);
}

// ---------------------------------------------------------------------------
// Popup window

VELMIRA_CLASS_INFO(TppWKPopupWindow, table)
{
    (void)table;
}

TppWKPopupWindow::TppWKPopupWindow(TComponent* owner, TppWKView* parentView, TppWKCustomItem* item, bool customizing)
    : TCustomControl(owner)
{
    SetVisible(false);
    // Only a provisional size; ApplyLayoutSize replaces it once the view is laid out.
    SetBounds(0, 0, 240, 320);
    SetShowHint(true);
    SetColor(clMenu);
    FView = new TppWKPopupView(this, parentView, item, customizing);
    FView->Include(vsModal);
    // A submenu looks like its parent: font, accelerator style and accelerator visibility are
    // taken from there. A popup without a parent uses the menu font and starts with its
    // accelerators hidden.
    GetFont()->Assign(parentView ? parentView->GetFont() : ppWKMenuFont());
    if (!parentView) {
        FView->SetStyle(FView->GetStyle() + TppWKViewStyle{vsUseHiddenAccels});
        FView->SetAccelsVisibility(false);
    } else {
        if (parentView->GetStyle().Contains(vsUseHiddenAccels))
            FView->SetStyle(FView->GetStyle() + TppWKViewStyle{vsUseHiddenAccels});
        if (parentView->GetState().Contains(vsShowAccels))
            FView->Include(vsShowAccels);
    }
}

// The order matters: the animation and the child popups go first, then the timers that would call
// into the view, and the end event is sent while the view still exists.
TppWKPopupWindow::~TppWKPopupWindow()
{
    EndAnimation(this);
    FView->CloseChildPopups();
    FView->StopAllTimers();
    NotifyWinEvent(EVENT_SYSTEM_MENUPOPUPEND, this, OBJID_CLIENT, CHILDID_SELF);
    delete FView;
    FView = nullptr;
}

void TppWKPopupWindow::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    // Replaces the style set by the base class, whereas the extended style below is added to what
    // is there.
    params.Style = WS_POPUP;
    params.ExStyle |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
}

void TppWKPopupWindow::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_NCCALCSIZE: {
        auto* rect = ParamToPointer<TRect>(message.LParam);
        // Takes the border off all four sides, the counterpart of ApplyLayoutSize, which adds it
        // twice per axis.
        const TPoint border = BorderSize();
        *rect = Rect(rect->Left + border.X, rect->Top + border.Y, rect->Right - border.X, rect->Bottom - border.Y);
        return;
    }
    case WM_NCPAINT:
        PaintFrame(*ParamToPointer<TCanvas>(message.WParam));
        return;
    case WM_TIMER:
        // Only ids in the view's own range are passed on, counted from zero; other timers go to
        // the base class.
        if (message.WParam >= ppWKTimerIdBase && message.WParam < ppWKTimerIdBase + ppWKTimerCount && FView) {
            FView->TimerExpired(static_cast<int>(message.WParam - ppWKTimerIdBase));
            return;
        }
        break;
    case WM_CLOSE:
        // Swallowed, so a close request can't destroy the window while a view or PopupModal still
        // holds it.
        return;
    case WM_GETOBJECT:
        AnswerAccObjectRequest(FView, message);
        return;
    case CM_HINTSHOW:
        // A result of 0 lets the hint appear and 1 suppresses it.
        message.Result = AnswerHint(*ParamToPointer<THintInfo>(message.LParam)) ? 0 : 1;
        return;
    case WM_ERASEBKGND:
    case WM_PAINT:
        // A regular paint or erase ends a running animation, then goes on to the base class, which
        // draws the window's real contents.
        EndAnimation(this);
        break;
    case WM_WK_ANIMATIONSTEP:
        AnimationStep(message);
        return;
    case WM_WK_ANIMATIONFINISHED:
        PostMessage(this, WM_WK_POPUPSHOW, 2);
        return;
    default:
        break;
    }
    TCustomControl::Dispatch(message);
}

// Describes the selected viewer, whether or not the mouse is on it; the hint stays valid only
// within that viewer's bounds.
bool TppWKPopupWindow::AnswerHint(THintInfo& info)
{
    TppWKItemViewer* sel = FView ? FView->GetSelected() : nullptr;
    if (!sel)
        return false;
    info.CursorRect = sel->GetBoundsRect();
    info.HintStr = sel->GetHintText();
    return true;
}

// Showing may start an animation instead of making the window visible at once. Hiding ends a
// running one first.
void TppWKPopupWindow::SetVisible(bool value)
{
    // While this window is the one being animated, calls go straight through, or showing it would
    // start another animation.
    if (value == GetVisible() || AnimatedWindow() == this) {
        TCustomControl::SetVisible(value);
        return;
    }
    if (!value) {
        EndAnimation(this);
        TCustomControl::SetVisible(false);
        return;
    }
    const TppWKView* parentView = FView->GetParentView();
    const bool fade = ppWKSystemSettings().MenuFade;
    // No animation when an entry is already selected, as after opening with selectFirstItem, when
    // the parent view rules it out, or when there is neither fading nor a direction.
    const bool animate = ppWKSystemSettings().MenuAnimation && !FView->GetSelected() &&
                         !(parentView && parentView->GetState().Contains(vsNoAnimation)) &&
                         (fade || !FAnimationDirection.Empty());
    // The window is asked first, and any answer other than 0 means it is shown directly. The same
    // message is posted with 2 when an animation finishes and with 3 when there was none.
    if (animate && Perform(WM_WK_POPUPSHOW, 1) == 0) {
        StartAnimation(this, ppWKPopupAnimationTime, fade, FAnimationDirection);
        return;
    }
    TCustomControl::SetVisible(true);
    PostMessage(this, WM_WK_POPUPSHOW, 3);
}

void TppWKPopupWindow::PaintFrame(TCanvas& canvas)
{
    TRect r = Rect(0, 0, GetWidth(), GetHeight());
    canvas.GetBrush()->SetStyle(bsSolid);
    if (FlatMenusOn()) {
        canvas.GetBrush()->SetColor(clBtnShadow);
        canvas.FrameRect(r);
        canvas.GetBrush()->SetColor(GetColor());
        // Two inner rings in the window's own colour sit between the shadow line and the client
        // area.
        for (int i = 1; i <= 2; ++i)
            canvas.FrameRect(Rect(r.Left + i, r.Top + i, r.Right - i, r.Bottom - i));
        return;
    }
    // BF_ADJUST shrinks r by the drawn edge, so the ring below lands just inside it.
    DrawEdge(canvas, r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    canvas.GetBrush()->SetColor(clBtnFace);
    canvas.FrameRect(r);
}

void TppWKPopupWindow::Paint()
{
    TCanvas& canvas = *GetCanvas();
    canvas.GetBrush()->SetStyle(bsSolid);
    canvas.GetBrush()->SetColor(GetColor());
    canvas.FillRect(GetClientRect());
    FView->DrawSubitems(canvas);
    // Drawn last; the layout hides entries that would reach into the arrow bands, so the arrows
    // stand on plain background.
    PaintScrollArrows(canvas);
}

void TppWKPopupWindow::PaintScrollArrows(TCanvas& canvas)
{
    const int32_t w = GetClientWidth(), h = GetClientHeight();
    canvas.GetPen()->SetColor(clMenuText);
    canvas.GetBrush()->SetColor(clMenuText);
    canvas.GetBrush()->SetStyle(bsSolid);
    // Centres an arrow 6 wide and 3 high: a client width of 100 gives x 47, and the up arrow
    // starts at 8 within its band of 19.
    const int32_t x = (w - 6) / 2;
    if (FView->GetShowUpArrow()) {
        const int32_t y = (ppWKScrollArrowBand - 3) / 2;
        canvas.Polygon({{x, y + 3}, {x + 6, y + 3}, {x + 3, y}});
    }
    if (FView->GetShowDownArrow()) {
        const int32_t y = h - ppWKScrollArrowBand + (ppWKScrollArrowBand - 3) / 2;
        canvas.Polygon({{x, y}, {x + 6, y}, {x + 3, y + 3}});
    }
}

VELMIRA_CLASS_INFO(TppWKPopupView, table)
{
    (void)table;
}

TppWKPopupView::TppWKPopupView(TppWKPopupWindow* window, TppWKView* parentView, TppWKCustomItem* parentItem,
                               bool customizing)
    : TppWKView(nullptr, parentView, parentItem, window, false, customizing, false), FPopupWindow(window)
{
}

// Keeps the corner and changes only the size; OpenPopup moves the window afterwards. Contents of
// 100 by 200 with a border of 3 need a window of 106 by 206.
void TppWKPopupView::ApplyLayoutSize(int32_t width, int32_t height)
{
    const TPoint border = FPopupWindow->BorderSize();
    FPopupWindow->SetBounds(FPopupWindow->GetLeft(), FPopupWindow->GetTop(), width + 2 * border.X,
                            height + 2 * border.Y);
}

TFont* TppWKPopupView::GetFont()
{
    return FPopupWindow->GetFont();
}

// ---------------------------------------------------------------------------
// The menu loop

TppWKModalHandler::TppWKModalHandler(TWinControl* existingWnd) : FEventWnd(existingWnd)
{
    // False asks the loop for a new mouse step even though the mouse didn't move; beginning with
    // true drops a request left from before.
    TppWKView::LastPositionValid() = true;
    // The capture goes to a hidden window of the loop's own: the windows the
    // loop shows (popups) make the form under the menu inactive, and a form
    // losing the activation cancels any capture held inside it.
    FOwnWnd = std::make_unique<TMessageWindow>(nullptr);
    FWnd = FOwnWnd.get();
    FCreatedWnd = true;
    SetCaptureControl(FWnd);
    NotifyWinEvent(EVENT_SYSTEM_MENUSTART, FEventWnd, OBJID_CLIENT, CHILDID_SELF);
    FInited = true;
}

TppWKModalHandler::~TppWKModalHandler()
{
    // Another window may have taken the capture, which is what ended the loop; that one must keep
    // it.
    if (GetCaptureControl() == FWnd)
        ReleaseCapture();
    if (FInited)
        NotifyWinEvent(EVENT_SYSTEM_MENUEND, FEventWnd, OBJID_CLIENT, CHILDID_SELF);
}

namespace {

// The loop proper. Open views form a chain from the root through GetOpenViewerView: keys go to the
// deepest view, mouse messages to whichever view MouseTarget finds.
class TLoop {
public:
    TLoop(TppWKView* root, TWinControl* wnd, bool trackRight)
        : FRoot(root), FWnd(wnd), FTrackRight(trackRight)
    {
    }

    void Run(bool mouseDown, bool executeSelected, bool fromMSAA);

private:
    bool Done() const { return FRoot->DoneActionData().DoneAction != wkdaNone; }

    TppWKView* Deepest() const
    {
        TppWKView* v = FRoot;
        while (v->GetOpenViewerView())
            v = v->GetOpenViewerView();
        return v;
    }

    // A negative key state means the button is down. The right button counts only if the loop
    // tracks it.
    bool ButtonDown() const
    {
        return GetKeyState(VK_LBUTTON) < 0 || (FTrackRight && GetKeyState(VK_RBUTTON) < 0);
    }

    // A popup window of this loop: one whose view lies under the root.
    bool IsLoopPopup(TWinControl* window) const
    {
        for (TppWKView* v = FRoot; v; v = v->GetOpenViewerView())
            if (v->IsPopup() && v->GetWindow() == window)
                return true;
        return false;
    }

    // A view that holds the capture gets the point alone. Otherwise all views are updated from the
    // deepest up, and the chain is collected first because it can be followed only downwards.
    void UpdateAllSelections(const TPoint& p, bool allowNew)
    {
        std::vector<TppWKView*> chain;
        for (TppWKView* v = FRoot; v; v = v->GetOpenViewerView())
            chain.push_back(v);
        for (TppWKView* v : chain)
            if (v->GetCapture()) {
                v->UpdateSelection(&p, allowNew);
                return;
            }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            (*it)->UpdateSelection(&p, allowNew);
    }

    // The viewer that gets the mouse, or just the view under it.
    TppWKItemViewer* MouseTarget(TppWKView*& targetView) const
    {
        // A viewer means the mouse belongs to it, a view without a viewer means the mouse is on an
        // empty part of that view, and neither means it is outside the whole menu. HandleMouse
        // needs all three to judge a release.
        targetView = nullptr;
        for (TppWKView* v = FRoot; v; v = v->GetOpenViewerView())
            if (v->GetCapture() && v->GetSelected()) {
                targetView = v;
                return v->GetSelected();
            }
        for (TppWKView* v = FRoot; v; v = v->GetOpenViewerView())
            if (v->GetSelected() && v->GetMouseOverSelected()) {
                targetView = v;
                return v->GetSelected();
            }
        for (TppWKView* v = FRoot; v; v = v->GetOpenViewerView())
            if (v->GetState().Contains(vsMouseInWindow)) {
                targetView = v;
                return nullptr;
            }
        return nullptr;
    }

    void MouseMoveStep()
    {
        UpdateAllSelections(FLastPoint, true);
        TppWKView* deepest = Deepest();
        TppWKItemViewer* sel = deepest->GetSelected();
        TWinControl* window = deepest->GetWindow();
        if (!sel || !window) {
            if (Application())
                Application()->CancelHint();
            return;
        }
        const bool hints = deepest->GetStyle().Contains(vsAlwaysShowHints) ||
                           sel->GetItem()->GetEffectiveOptions().Contains(wkoShowHint);
        if (Application()) {
            if (hints && !deepest->GetCapture()) {
                window->Update();
                // The loop handles mouse messages itself and never passes them to the popup, so
                // the hint code gets one made here in the window's own coordinates.
                const TMessage move{WM_MOUSEMOVE, 0, PointToLParam(window->ScreenToClient(FLastPoint)), 0};
                Application()->HintMouseMessage(window, move);
            } else {
                Application()->CancelHint();
            }
        }
        TCursor cursor = crDefault;
        sel->CursorAt(sel->ScreenToClient(FLastPoint), cursor);
        // A viewer that leaves the cursor at its default gets the arrow.
        window->SetCursor(cursor == crDefault ? crArrow : cursor);
    }

    // Whether a press ends the loop, staying queued for the window under it.
    bool PressEndsLoop(const TMsg& msg)
    {
        TWinControl* under = FindVCLWindow(msg.Pt);
        if (IsLoopPopup(under))
            return false;
        // Under a popup root, any press outside the loop's popups ends it. Under a toolbar root,
        // only the client area of the toolbar's window is looked at further.
        if (FRoot->IsPopup() || under != FRoot->GetWindow())
            return true;
        const TPoint client = FRoot->GetWindow()->ScreenToClient(msg.Pt);
        if (!FRoot->GetWindow()->GetClientRect().Contains(client.X, client.Y))
            return true;
        // Right presses on the toolbar stay in the loop, whether or not they are tracked.
        if (msg.Message != WM_LBUTTONDOWN && msg.Message != WM_LBUTTONDBLCLK)
            return false;
        // The selection must follow the press before it is judged. Empty toolbar space and items
        // that let clicks through end the loop, so the window itself receives the press.
        UpdateAllSelections(msg.Pt, true);
        TppWKItemViewer* sel = FRoot->GetSelected();
        return !sel || !FRoot->GetMouseOverSelected() || sel->GetItem()->GetItemStyle().Contains(wkisClicksTransparent);
    }

    void HandleKey(TMsg& msg);
    void HandleChar(const TMsg& msg);
    void HandleMouse(const TMsg& msg);

    TppWKView* FRoot;
    TWinControl* FWnd;
    bool FTrackRight;
    // Filled in by PointerDown and given to PointerUp; each handled press resets it first.
    bool FMouseDownOnMenu = false;
    TPoint FLastPoint;
    TInputQueue FQueue;
};

void TLoop::Run(bool mouseDown, bool executeSelected, bool fromMSAA)
{
    // A done action left from an earlier run would end this one before it began.
    FRoot->DoneActionData() = TppWKDoneActionData{};
    FRoot->ValidatePositions();
    FRoot->SetCaptureWnd(FWnd);
    FLastPoint = GetCursorPos();
    TppWKView::LastPositionValid() = true;
    // The selected viewer gets a press at the cursor before any message is read. What it reports
    // back is dropped, so FMouseDownOnMenu stays false.
    if (mouseDown) {
        if (TppWKItemViewer* sel = FRoot->GetSelected()) {
            const TPoint p = sel->ScreenToClient(FLastPoint);
            bool discarded = false;
            sel->PointerDown({}, p.X, p.Y, discarded);
        }
    } else if (executeSelected) {
        FRoot->ExecuteSelected(!fromMSAA);
    }
    // Ends on a done action, or as soon as the capture belongs to another window.
    while (!Done() && GetCaptureControl() == FWnd) {
        TMsg msg;
        if (!FQueue.PeekMessage(msg)) {
            // With the queue empty, a cleared flag means the view under a resting mouse may have
            // changed, so the move is worked out again from the real cursor position.
            if (!TppWKView::LastPositionValid()) {
                FLastPoint = GetCursorPos();
                TppWKView::LastPositionValid() = true;
                MouseMoveStep();
            }
            // The mouse step may have ended the loop or lost the capture; waiting now could block
            // until some unrelated message arrived.
            if (Done() || GetCaptureControl() != FWnd)
                break;
            FQueue.WaitMessage();
            continue;
        }
        const bool press = msg.Message == WM_LBUTTONDOWN || msg.Message == WM_LBUTTONDBLCLK ||
                           msg.Message == WM_RBUTTONDOWN || msg.Message == WM_RBUTTONDBLCLK;
        // Tested while the message is only peeked at; leaving before RemoveMessage keeps the press
        // in the queue.
        if (press && PressEndsLoop(msg))
            break;
        FQueue.RemoveMessage();
        switch (msg.Message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            HandleKey(msg);
            break;
        case WM_CHAR:
        case WM_SYSCHAR:
            HandleChar(msg);
            break;
        case WM_KEYUP:
        // Releases are taken from the queue and dropped, so no window sees the end of a key press
        // the menu used.
        case WM_SYSKEYUP:
            break;
        default:
            if (msg.Message >= WM_MOUSEFIRST && msg.Message <= WM_MOUSEWHEEL)
                HandleMouse(msg);
            else
                FQueue.DispatchMessage(msg);
        }
        if (Done())
            break;
        if (!TppWKView::LastPositionValid()) {
            FLastPoint = msg.Pt;
            TppWKView::LastPositionValid() = true;
            MouseMoveStep();
        }
        if (Application()) {
            TppWKItemViewer* sel = Deepest()->GetSelected();
            Application()->SetHint(sel ? GetLongHint(sel->GetItem()->GetHint()) : QString());
        }
    }
}

void TLoop::HandleKey(TMsg& msg)
{
    if (Application())
        Application()->CancelHint();
    uint16_t key = static_cast<uint16_t>(msg.WParam);
    // While a button is held, keys are ignored except F1.
    if (ButtonDown() && key != VK_F1)
        return;
    TppWKView* deepest = Deepest();
    const TShiftState shift = GetShiftState();
    // The selected viewer comes first. A key it has used up is set to 0 and then reaches neither
    // the view nor TranslateMessage, so no character follows that HandleChar would take for an
    // accelerator.
    if (TppWKItemViewer* sel = deepest->GetSelected())
        sel->ProcessKey(key, shift);
    if (key != 0)
        deepest->ProcessKey(key, shift);
    if (Done())
        return;
    if (key != 0)
        FQueue.TranslateMessage(msg);
}

void TLoop::HandleChar(const TMsg& msg)
{
    if (Application())
        Application()->CancelHint();
    if (ButtonDown())
        return;
    const QChar c(static_cast<char16_t>(msg.WParam));
    TppWKView* deepest = Deepest();
    bool only = false;
    if (TppWKItemViewer* found = deepest->NextSelectableWithAccel(deepest->GetSelected(), c, false, only)) {
        deepest->Select(found, false);
        deepest->ScrollSelectedIntoView();
        // A sole match is executed at once. Otherwise the selection just moves there, and as the
        // search starts from the selected viewer, the same letter can lead on to the next match.
        if (only)
            deepest->ExecuteSelected(true);
        return;
    }
    // Space and minus open a system menu only from a toolbar with no popup open. The request is
    // stored as the done action and carried out by RunDoneAction after the loop.
    if ((c == u' ' || c == u'-') && deepest == FRoot && FRoot->IsToolbar() && Screen()->GetActiveForm())
        FRoot->EndModalWithSystemMenu(Screen()->GetActiveForm(), c.unicode());
    // Otherwise the system beep, which sounds nothing here.
}

void TLoop::HandleMouse(const TMsg& msg)
{
    TppWKView* targetView = nullptr;
    auto viewerPoint = [&](TppWKItemViewer* v) { return v->ScreenToClient(msg.Pt); };
    switch (msg.Message) {
    case WM_MOUSEMOVE: {
        // A message at the same point doesn't choose the selection again, but the viewer still
        // gets its PointerMove below.
        if (msg.Pt != FLastPoint) {
            FLastPoint = msg.Pt;
            MouseMoveStep();
        }
        if (TppWKItemViewer* v = MouseTarget(targetView)) {
            const TPoint p = viewerPoint(v);
            v->PointerMove(p.X, p.Y);
        }
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: {
        const bool right = msg.Message == WM_RBUTTONDOWN || msg.Message == WM_RBUTTONDBLCLK;
        if (right && !FTrackRight)
            break;
        if (Application())
            Application()->CancelHint();
        FMouseDownOnMenu = false;
        // After a press inside the loop the next release belongs to that press and must count.
        FRoot->Exclude(vsIgnoreFirstMouseUp);
        UpdateAllSelections(msg.Pt, true);
        if (TppWKItemViewer* v = MouseTarget(targetView)) {
            const TPoint p = viewerPoint(v);
            TShiftState shift;
            if (msg.Message == WM_LBUTTONDBLCLK || msg.Message == WM_RBUTTONDBLCLK)
                shift.Include(ssDouble);
            v->PointerDown(shift, p.X, p.Y, FMouseDownOnMenu);
        }
        FLastPoint = msg.Pt;
        break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        if (msg.Message == WM_RBUTTONUP && !FTrackRight)
            break;
        // A release may not select anything new, unlike a press or a move.
        UpdateAllSelections(msg.Pt, false);
        if (TppWKItemViewer* v = MouseTarget(targetView)) {
            const TPoint p = viewerPoint(v);
            v->PointerUp(p.X, p.Y, FMouseDownOnMenu);
        } else if (!targetView || (targetView == FRoot && FRoot->IsToolbar())) {
            // A release outside all views or on empty toolbar space closes the menu. The flag, set
            // by PopupModal, spares the first one, which may belong to the click that opened the
            // popup.
            if (FRoot->GetState().Contains(vsIgnoreFirstMouseUp))
                FRoot->Exclude(vsIgnoreFirstMouseUp);
            else
                FRoot->EndModal();
        }
        break;
    }
    case WM_MOUSEWHEEL:
        if (TppWKItemViewer* v = MouseTarget(targetView)) {
            const TPoint p = viewerPoint(v);
            // The upper half of WParam is the signed wheel distance, so the cast keeps its
            // direction.
            v->PointerWheel(static_cast<int16_t>(HiWord(msg.WParam)), p.X, p.Y);
        }
        break;
    default:
        break;
    }
}

} // namespace

void TppWKModalHandler::Loop(TppWKView* rootView, bool mouseDown, bool executeSelected, bool fromMSAA,
                             bool trackRightButton)
{
    // Runs after a normal end and after an exception alike. The view must forget the capture
    // window, because the handler that owns it is destroyed soon after.
    auto cleanup = [&] {
        rootView->CancelCapture();
        rootView->SetCaptureWnd(nullptr);
        if (Application())
            Application()->SetHint(QString());
        // Characters typed for the menu never reach the window below it.
        DiscardMessages(WM_CHAR, WM_DEADCHAR);
        DiscardMessages(WM_SYSCHAR, WM_SYSDEADCHAR);
    };
    try {
        TLoop loop(rootView, FWnd, trackRightButton);
        loop.Run(mouseDown, executeSelected, fromMSAA);
    } catch (...) {
        cleanup();
        throw;
    }
    cleanup();
}

// Called after the loop has ended and its popups are gone. The click is posted instead of run
// here, and a missing item or window simply means nothing happens.
void RunDoneAction(const TppWKDoneActionData& data)
{
    switch (data.DoneAction) {
    case wkdaClickItem:
        if (data.Sound && SoundEventEnabled(QStringLiteral("MenuCommand")))
            PlaySystemSound(QStringLiteral("MenuCommand"));
        if (data.ClickItem)
            data.ClickItem->PostClick();
        break;
    case wkdaOpenSystemMenu:
        if (data.Wnd)
            data.Wnd->Perform(WM_SYSCOMMAND, SC_KEYMENU, static_cast<intptr_t>(data.Key));
        break;
    default:
        // Help has nothing to show here.
        break;
    }
}

void TppWKCustomItem::PopupModal(bool selectFirstItem, bool trackRightButton, const TPoint& popupPoint,
                                 TppWKPopupAlignment alignment)
{
    // Declared outside the block because the view holding the original is destroyed with its
    // window. Inside, the handler is created first and so destroyed last: the popup is gone before
    // the menu's end event is sent.
    TppWKDoneActionData done;
    {
        TppWKModalHandler handler(nullptr);
        std::unique_ptr<TppWKPopupWindow> window(
            OpenPopup(nullptr, nullptr, false, selectFirstItem, false, popupPoint, alignment));
        TppWKView* view = window->GetView();
        view->Include(vsIgnoreFirstMouseUp);
        try {
            handler.Loop(view, false, false, false, trackRightButton);
        } catch (...) {
            // Modal state is cleared on both ways out, before the window is destroyed.
            view->Exclude(vsModal);
            throw;
        }
        done = view->DoneActionData();
        view->Exclude(vsModal);
    }
    RunDoneAction(done);
}

void TppWKCustomItem::Popup(int32_t x, int32_t y, bool trackRightButton, TppWKPopupAlignment alignment)
{
    PopupModal(false, trackRightButton, {x, y}, alignment);
}

void TppWKView::EnterToolbarLoop(const TppWKEnterToolbarLoopOptions& options)
{
    // A view already in a loop doesn't start a second one.
    if (IsModal())
        return;
    TppWKItemViewer* selectedAtEntry = FSelected;
    TppWKDoneActionData done;
    {
        TppWKModalHandler handler(FWindow);
        const bool showAccels = FState.Contains(vsShowAccels);
        // Drops whatever state is left from before and keeps only the display of accelerators,
        // which may have been turned on just ahead of the loop.
        FState = TppWKViewState{vsModal};
        if (showAccels)
            FState.Include(vsShowAccels);
        if (FSelected)
            NotifyFocusEvent();
        // Also runs after an exception. Modal state goes first, then timers and popups; only then
        // is the selection set from the real cursor, which may by now rest on another button.
        auto after = [&] {
            FState.Exclude(vsModal);
            StopAllTimers();
            CloseChildPopups();
            const TPoint p = GetCursorPos();
            UpdateSelection(&p, true);
        };
        try {
            handler.Loop(this, options.Contains(wketMouseDown), options.Contains(wketExecuteSelected),
                         options.Contains(wketFromMSAA), false);
        } catch (...) {
            after();
            throw;
        }
        after();
        // Copied within the block, after the popups have closed.
        done = FDoneActionData;
    }
    SetAccelsVisibility(false);
    // The mouse now rests on another button than the one the loop began
    // with: the user went elsewhere, the chosen click is dropped.
    const bool selectionMoved = FSelected && FSelected != selectedAtEntry;
    // Clears FSelected, so it has to follow the comparison above. An empty selection does not
    // count as moved; the click then still goes through.
    Select(nullptr, false);
    // Only a click is dropped; a request for the system menu is still carried out.
    if (done.DoneAction == wkdaClickItem && selectionMoved)
        return;
    RunDoneAction(done);
}

// ---------------------------------------------------------------------------
// Popup menu

VELMIRA_CLASS_INFO(TppWKPopupMenu, table)
{
    table.Property("Images", &TppWKPopupMenu::GetImages, &TppWKPopupMenu::SetImages);
    table.Property("Items", &TppWKPopupMenu::GetItems);
    table.Property("LinkSubitems", &TppWKPopupMenu::GetLinkSubitems, &TppWKPopupMenu::SetLinkSubitems);
    table.Property("Options", &TppWKPopupMenu::GetOptions, &TppWKPopupMenu::SetOptions)
        .Default(TppWKItemOptions{});
}

TppWKPopupMenu::TppWKPopupMenu(TComponent* owner)
    : TppWKPopupMenu(owner, [](TComponent* menu) { return new TppWKRootItem(menu); })
{
}

// The function passed in creates the root item, so a derived menu can supply its own kind; the
// other constructor passes one that makes a plain TppWKRootItem.
TppWKPopupMenu::TppWKPopupMenu(TComponent* owner, TppWKRootItemClass rootItemClass)
    : TPopupMenu(owner), FItem(rootItemClass(this))
{
    FItem->SetParentComponentValue(this);
    FItem->OnPopup = [this](TppWKCustomItem* sender, bool /*fromLink*/) {
        // Handlers see the menu as sender when the root item opens, and the item itself for a
        // submenu.
        if (OnPopup)
            OnPopup(sender == FItem ? static_cast<TObject*>(this) : sender);
    };
}

TppWKPopupMenu::~TppWKPopupMenu() = default;

void TppWKPopupMenu::Popup(int32_t x, int32_t y)
{
    const auto alignment = GetAlignment() == paRight ? wkpaRight : GetAlignment() == paCenter ? wkpaCenter : wkpaLeft;
    // Stored before the call below, which returns only when the menu has closed, so popup handlers
    // can already read the point.
    SetPopupPoint({x, y});
    FItem->Popup(x, y, GetTrackButton() == tbRightButton, alignment);
}

bool TppWKPopupMenu::IsShortCut(const TMessage& message)
{
    // Shortcuts are looked up in the root item, so they are found without the menu being open.
    return FItem->IsShortCut(message);
}

void TppWKPopupMenu::GetChildren(const TGetChildProc& proc, TComponent* root)
{
    // The root item's children are reported as the menu's own, and SetChildOrder passes their
    // order back the same way.
    FItem->GetChildren(proc, root);
}

void TppWKPopupMenu::SetChildOrder(TComponent* child, int32_t order)
{
    FItem->SetChildOrder(child, order);
}
