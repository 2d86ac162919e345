/*
 * Lets controls be dragged between dock sites and floating windows. BeginDock wraps a control in a
 * TDragDockObject, which looks for a registered TDockSite under the pointer, previews the place
 * with a rubber band and on a drop has the old host release the control before the new site docks
 * it. A drag dropped without being accepted floats the control or moves the window it floats in.
 * TDockTree divides a site into zones with a grabber and a close box, and TCustomDockForm is the
 * floating window, which draws and hit-tests its own caption. The list behind Sites() connects
 * controls to their sites.
 */
#include "platform/ui/DockTree.h"

#include "platform/graphics/TextDraw.h"
#include "platform/ui/SystemMetrics.h"

#include <QRubberBand>

#include <algorithm>

namespace {

// The strip, in pixels, that a zone gives up for its grabber. Layout, painting and hit testing all
// derive from it.
constexpr int32_t GrabberSize = 12;

// The live dock sites, added by the TDockSite constructor and taken out by its destructor. The
// pointers are not owned; one left behind would be followed by the next SiteOf or HostOf.
std::vector<TDockSite*>& Sites()
{
    static std::vector<TDockSite*> sites;
    return sites;
}

TRect ScreenRectOf(const TControl* control)
{
    const TPoint origin = control->ClientToScreen(TPoint(0, 0));
    return {origin.X, origin.Y, origin.X + control->GetWidth(), origin.Y + control->GetHeight()};
}

// A floating window of ours that its control left is of no more use.
void ReleaseEmptyFloatingWindow(TWinControl* window)
{
    // The cast gives null for a null window and for any other kind of parent, so callers may pass
    // whatever parent the control had. A window that still holds a control is kept.
    auto* form = dynamic_cast<TCustomDockForm*>(window);
    if (form && form->GetControlCount() == 0)
        form->Release();
}

// The floating window's frame: the sizing border, then the caption strip.
int32_t DockFrameWidth()
{
    return GetSystemMetrics(SM_CXFRAME);
}

int32_t DockCaptionHeight()
{
    return GetSystemMetrics(SM_CYSMCAPTION);
}

} // namespace

// ---------------------------------------------------------------------------
// TDragDockObject

VELMIRA_CLASS_INFO(TDragDockObject, table) {}

// The cursor position is taken when the drag object is made; Finished measures from it how far a
// floating window has to move.
TDragDockObject::TDragDockObject(TControl* control) : TDragControlObject(control), FStart(GetCursorPos()) {}

TDragDockObject::~TDragDockObject() = default;

void TDragDockObject::ShowDockFrame(bool show)
{
    if (!show) {
        if (FFrame)
            FFrame->hide();
        return;
    }
    // The band is made at the first show and then reused. It has no parent, so FDockRect has to be
    // in screen coordinates, and the geometry is set again on each show because the rectangle
    // changes as the drag passes over other sites.
    if (!FFrame)
        FFrame = std::make_unique<QRubberBand>(QRubberBand::Rectangle);
    FFrame->setGeometry(FDockRect.Left, FDockRect.Top, FDockRect.Width(), FDockRect.Height());
    FFrame->show();
}

bool TDragDockObject::DockFrameShown() const
{
    return FFrame && FFrame->isVisible();
}

// Climbs from the control under the pointer to the nearest one that is a dock site, so a drop on
// something inside a site reaches the site. Without a site on the way, the control itself is
// returned and the ordinary drag handling applies.
TControl* TDragDockObject::FindTarget(TControl* underPointer)
{
    for (TControl* c = underPointer; c; c = c->GetParent())
        if (TDockSite::SiteOf(c))
            return c;
    return underPointer;
}

void TDragDockObject::DragOverTarget(TControl* target, TControl* source, int32_t x, int32_t y,
                                     TDragState state, bool& accept)
{
    if (TDockSite* site = TDockSite::SiteOf(target))
        site->DockDragOver(this, x, y, state, accept);
    else
        TDragControlObject::DragOverTarget(target, source, x, y, state, accept);
}

void TDragDockObject::DropOnTarget(TControl* target, TControl* source, int32_t x, int32_t y)
{
    if (TDockSite* site = TDockSite::SiteOf(target))
        site->DockDragDrop(this, x, y);
    else
        TDragControlObject::DropOnTarget(target, source, x, y);
}

void TDragDockObject::Finished(TObject* /*target*/, int32_t /*x*/, int32_t /*y*/, bool accepted)
{
    ShowDockFrame(false);
    // An accepted drop has been dealt with by the target, and a drag that ended without a drop
    // leaves the control where it was.
    if (accepted || !GetDropped())
        return;
    TControl* control = GetControl();
    const TPoint at = GetCursorPos();
    if (TDockSite* host = TDockSite::HostOf(control)) {
        // Out of its site it floats where the drag ended, wherever the site
        // would have put it.
        if (host->UnDock(control, nullptr))
            if (auto* floating = dynamic_cast<TCustomDockForm*>(control->GetParent()))
                floating->SetBounds(at.X, at.Y, floating->GetWidth(), floating->GetHeight());
        // Also taken when OnUnDock refused: the control then stays docked and must not go on to
        // the move below.
        return;
    }
    // The point taken (a caption, a torn-off grabber) stays under the pointer.
    if (auto* floating = dynamic_cast<TCustomDockForm*>(control->GetParent()))
        floating->SetBounds(floating->GetLeft() + at.X - FStart.X, floating->GetTop() + at.Y - FStart.Y,
                            floating->GetWidth(), floating->GetHeight());
}

void BeginDock(TControl* control)
{
    // The false asks for a drag that begins once the pointer has moved past the threshold, so a
    // plain click on a caption or grabber does not undock anything.
    control->BeginDrag(false, std::make_unique<TDragDockObject>(control));
}

// ---------------------------------------------------------------------------
// TDockSite

TDockSite::TDockSite(TWinControl* siteControl) : FSiteControl(siteControl)
{
    Sites().push_back(this);
}

TDockSite::~TDockSite()
{
    std::erase(Sites(), this);
}

TDockSite* TDockSite::SiteOf(const TControl* control)
{
    const auto site = std::find_if(Sites().begin(), Sites().end(),
                                   [control](TDockSite* s) { return s->FSiteControl == control; });
    return site == Sites().end() ? nullptr : *site;
}

// Asks the sites themselves who holds the control. Null means that it is docked in none of them,
// as for a control in a floating window.
TDockSite* TDockSite::HostOf(TControl* control)
{
    const auto host = std::find_if(Sites().begin(), Sites().end(),
                                   [control](TDockSite* s) { return s->HoldsDocked(control); });
    return host == Sites().end() ? nullptr : *host;
}

bool TDockSite::UnDock(TControl* control, TWinControl* newTarget)
{
    bool allow = true;
    // The handler can refuse by clearing allow, and false then means that nothing has changed. A
    // null newTarget means that the control goes to no other site.
    if (OnUnDock)
        OnUnDock(FSiteControl, control, newTarget, allow);
    if (!allow)
        return false;
    ReleaseClient(control, newTarget);
    return true;
}

void TDockSite::GetSiteInfo(TControl* client, TRect& influenceRect, const TPoint& mousePos, bool& canDock)
{
    influenceRect = ScreenRectOf(FSiteControl);
    // By default a site refuses a control it already holds, so dragging within one site does not
    // dock it again. The handler runs last and may decide otherwise.
    canDock = IsDockSite() && !HoldsDocked(client);
    if (OnGetSiteInfo)
        OnGetSiteInfo(FSiteControl, client, influenceRect, mousePos, canDock);
}

void TDockSite::DockOver(TDragDockObject* source, int32_t x, int32_t y, TDragState state, bool& accept)
{
    TRect influence;
    GetSiteInfo(source->GetControl(), influence, FSiteControl->ClientToScreen(TPoint(x, y)), accept);
    // The rectangle is set before OnDockOver runs, so a handler can replace it through source;
    // DockDragOver draws the frame after that.
    if (accept)
        source->SetDockRect(DockRectFor(source->GetControl()));
    if (OnDockOver)
        OnDockOver(FSiteControl, source, x, y, state, accept);
}

void TDockSite::DockDragOver(TDragDockObject* source, int32_t x, int32_t y, TDragState state, bool& accept)
{
    // Cleared first so that leaving the site, which skips DockOver, hides the frame and does not
    // accept.
    accept = false;
    if (state != dsDragLeave)
        DockOver(source, x, y, state, accept);
    source->ShowDockFrame(accept);
}

void TDockSite::DockDragDrop(TDragDockObject* source, int32_t x, int32_t y)
{
    source->ShowDockFrame(false);
    TControl* control = source->GetControl();
    TDockSite* host = HostOf(control);
    // The old host may refuse to let go. Nothing has been moved by then, so returning leaves the
    // control docked as it was.
    if (host && !host->UnDock(control, FSiteControl))
        return;
    // Read after UnDock, which may itself have given the control another parent, and before
    // DockClient replaces it. If it was a floating window that is now empty, it is released below.
    TWinControl* old = control->GetParent();
    DockClient(control);
    if (old != control->GetParent())
        ReleaseEmptyFloatingWindow(old);
    if (OnDockDrop)
        OnDockDrop(FSiteControl, source, x, y);
}

TDockTree::TDockTree(TWinControl* site) : FSite(site) {}

TDockTree::~TDockTree() = default;

bool TDockTree::Horizontal() const
{
    // Sites along the top or bottom place their zones side by side with grabbers at the left;
    // other sites stack them with grabbers on top. The alignment is read on each call, so a change
    // shows at the next layout.
    return FSite->GetAlign() == alTop || FSite->GetAlign() == alBottom;
}

void TDockTree::InsertControl(TControl* control)
{
    // A control has one entry in the list; a second one would give it two zones.
    if (std::find(FClients.begin(), FClients.end(), control) != FClients.end())
        return;
    FClients.push_back(control);
    // Its own alignment is switched off because ResetBounds places the control by its zone, and an
    // aligned control would be placed by the parent instead.
    control->SetAlign(alNone);
    control->SetParent(FSite);
    FSite->Realign();
    FSite->Invalidate();
}

void TDockTree::RemoveControl(TControl* control)
{
    std::erase(FClients, control);
    // The zone goes together with the client rather than waiting for the next layout, as PaintSite
    // and MouseDown use the control pointers kept in FZones.
    std::erase_if(FZones, [control](const TZone& zone) { return zone.Control == control; });
    FSite->Realign();
    FSite->Invalidate();
}

// ---------------------------------------------------------------------------
// TCustomDockForm

VELMIRA_CLASS_INFO(TCustomDockForm, table) {}

TCustomDockForm::TCustomDockForm(TComponent* owner) : TForm(owner)
{
    SetBorderStyle(bsSizeToolWin);
}

void TCustomDockForm::BeforeDestruction()
{
    // Clears the children's references to this window before the base class begins to take it
    // down, so none is left pointing to a destroyed form.
    for (int32_t i = 0; i < GetControlCount(); ++i)
        Forget(GetControl(i));
    TForm::BeforeDestruction();
}

void TCustomDockForm::Forget(TControl* control)
{
    // A control that has meanwhile been given another host keeps it.
    if (control->GetHostDockSite() == this)
        control->SetHostDockSite(nullptr);
}

TControl* TCustomDockForm::GetDockedControl() const
{
    // FloatControl puts one control in each window it makes, so the first child is the docked one.
    // Null once it has left.
    return GetControlCount() > 0 ? GetControl(0) : nullptr;
}

void TCustomDockForm::CreateParams(TCreateParams& params)
{
    TForm::CreateParams(params);
    // No caption of the window manager's: the frame and caption are drawn
    // in the window's own non-client area.
    params.Style = WS_POPUP | WS_THICKFRAME;
}

TRect TCustomDockForm::CaptionRect() const
{
    const int32_t frame = DockFrameWidth();
    // In window coordinates, counted from the outer corner. With a frame of 4, a caption height of
    // 20 and a width of 200 this is 4, 4, 196, 23; the client area starts at 24, which leaves one
    // row of face colour between them.
    return {frame, frame, GetWidth() - frame, frame + DockCaptionHeight() - 1};
}

TRect TCustomDockForm::CloseRect() const
{
    const TRect caption = CaptionRect();
    // A square at the caption's right end, one pixel inside it. For the caption 4, 4, 196, 23 the
    // height is 19, which gives 178, 5, 195, 22, or 17 by 17.
    return {caption.Right - caption.Height() + 1, caption.Top + 1, caption.Right - 1, caption.Bottom - 1};
}

intptr_t TCustomDockForm::HitTest(const TPoint& p) const
{
    // The close box lies inside the caption, so it has to be tested first.
    if (CloseRect().Contains(p.X, p.Y))
        return HTCLOSE;
    if (CaptionRect().Contains(p.X, p.Y))
        return HTCAPTION;
    // Corners reach further along the edges than the frame is thick. With a frame of 4 and a
    // caption height of 20 a corner is 24 long, so 2, 15 sizes from the top left, while 2, 60 in a
    // tall window sizes from the left. The corner tests must come before those for single edges,
    // which would otherwise catch the same points.
    const int32_t frame = DockFrameWidth(), corner = frame + DockCaptionHeight();
    const int32_t w = GetWidth(), h = GetHeight();
    const bool left = p.X < frame, right = p.X >= w - frame, top = p.Y < frame, bottom = p.Y >= h - frame;
    // Near a corner either edge sizes both ways.
    const bool nearLeft = p.X < corner, nearRight = p.X >= w - corner;
    const bool nearTop = p.Y < corner, nearBottom = p.Y >= h - corner;
    if ((top && nearLeft) || (left && nearTop))
        return HTTOPLEFT;
    if ((top && nearRight) || (right && nearTop))
        return HTTOPRIGHT;
    if ((bottom && nearLeft) || (left && nearBottom))
        return HTBOTTOMLEFT;
    if ((bottom && nearRight) || (right && nearBottom))
        return HTBOTTOMRIGHT;
    if (left)
        return HTLEFT;
    if (right)
        return HTRIGHT;
    if (top)
        return HTTOP;
    if (bottom)
        return HTBOTTOM;
    return HTBORDER;
}

void TCustomDockForm::PaintFrame(TCanvas& canvas)
{
    TRect r{0, 0, GetWidth(), GetHeight()};
    canvas.FillSolidRect(r, ColorToRGB(clBtnFace));
    DrawEdge(canvas, r, EDGE_RAISED, BF_RECT);
    const TRect caption = CaptionRect();
    const bool active = GetActive();
    canvas.FillSolidRect(caption, ColorToRGB(active ? clActiveCaption : clInactiveCaption));
    canvas.GetFont()->Assign(GetFont());
    canvas.GetFont()->SetColor(active ? clCaptionText : clInactiveCaptionText);
    // The clear brush keeps the text from filling its background over the caption colour. It is
    // set back to solid before the close button is drawn.
    canvas.GetBrush()->SetStyle(bsClear);
    // Ends short of the close box, so a long caption gets an ellipsis instead of running under it.
    TRect text{caption.Left + 2, caption.Top, CloseRect().Left - 2, caption.Bottom};
    DrawText(canvas, GetCaption(), text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    canvas.GetBrush()->SetStyle(bsSolid);
    TRect close = CloseRect();
    DrawFrameControl(canvas, close, DFC_CAPTION, DFCS_CAPTIONCLOSE);
}

void TCustomDockForm::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_NCCALCSIZE: {
        auto* r = ParamToPointer<TRect>(message.LParam);
        // Takes the frame off all four sides and the caption strip off the top, in step with
        // CaptionRect and HitTest. With 4 and 20, a window 0, 0, 200, 150 has the client area 4,
        // 24, 196, 146.
        const int32_t frame = DockFrameWidth();
        *r = {r->Left + frame, r->Top + frame + DockCaptionHeight(), r->Right - frame, r->Bottom - frame};
        return;
    }
    case WM_NCPAINT:
        PaintFrame(*ParamToPointer<TCanvas>(message.WParam));
        return;
    case WM_NCHITTEST: {
        // The base class decides first and only its plain HTBORDER is refined, so a hit in the
        // client area passes through unchanged.
        TForm::Dispatch(message);
        if (message.Result != HTBORDER)
            return;
        const TPoint p = LParamToPoint(message.LParam), client = ClientToScreen(TPoint(0, 0));
        // Turns the screen point into window coordinates by going through the client origin. With
        // the client at 104, 124 and margins of 4 and 24, the point 110, 110 becomes 10, 10, which
        // is in the caption.
        message.Result = HitTest({p.X - client.X + GetNCMargins().Left, p.Y - client.Y + GetNCMargins().Top});
        return;
    }
    case WM_NCLBUTTONDOWN: {
        // A press on the caption drags the docked control, not the window, so it can be dropped on
        // a site; TDragDockObject::Finished moves the window if it is not. The close box hides the
        // control and leaves the window to follow through CM_DOCKNOTIFICATION. An empty window
        // falls back to the base handling.
        TControl* control = GetDockedControl();
        if (message.WParam == uintptr_t(HTCAPTION) && control)
            BeginDock(control);
        else if (message.WParam == uintptr_t(HTCLOSE) && control)
            control->Hide();
        else
            TForm::Dispatch(message);
        return;
    }
    case CM_DOCKNOTIFICATION: {
        // WParam is the docked control and LParam the message that it passes on. The window copies
        // the control's text and visibility, so hiding or renaming the control does the same to
        // its window.
        const auto* control = reinterpret_cast<const TControl*>(message.WParam);
        if (static_cast<uint32_t>(message.LParam) == CM_TEXTCHANGED)
            SetCaption(control->GetText());
        else if (static_cast<uint32_t>(message.LParam) == CM_VISIBLECHANGED)
            SetVisible(control->GetVisible());
        return;
    }
    case CM_CONTROLLISTCHANGE:
        // An LParam of 0 is taken as a control leaving, which must then stop naming this window as
        // its host. The break lets the base class see the message as well.
        if (message.LParam == 0)
            Forget(reinterpret_cast<TControl*>(message.WParam));
        break;
    default:
        break;
    }
    TForm::Dispatch(message);
}

void TCustomDockForm::Activate()
{
    TForm::Activate();
    // PaintFrame picks the caption colours by GetActive, so the window has to be painted again
    // when that changes, here and in Deactivate.
    Invalidate();
}

void TCustomDockForm::Deactivate()
{
    TForm::Deactivate();
    Invalidate();
}

TForm* FloatControl(TControl* control, const TPoint& screenPoint)
{
    // Read before the control changes parent and alignment, as both can change its size.
    const int32_t width = control->GetWidth(), height = control->GetHeight();
    auto* floating = new TCustomDockForm(Application());
    floating->SetCaption(control->GetText());
    floating->SetBounds(screenPoint.X, screenPoint.Y, width, height);
    // Follows SetBounds, which would otherwise set the outer size back. The client area gets the
    // control's size, so alClient below fills the window without resizing the control.
    floating->SetClientSize(width, height);
    control->SetParent(floating);
    control->SetAlign(alClient);
    control->SetHostDockSite(floating);
    control->Show();
    floating->Show();
    return floating;
}

TForm* TDockTree::FloatControl(TControl* control, const TPoint& screenPoint)
{
    // The tree forgets the control before it gets its new parent. The leading colons then call the
    // free function; without them this method would call itself.
    RemoveControl(control);
    return ::FloatControl(control, screenPoint);
}

void TDockTree::ResetBounds(const TRect& clientRect)
{
    // Zones are rebuilt from nothing at each layout, so a client that is hidden or now has another
    // parent ends up without one, though it stays in FClients.
    FZones.clear();
    std::vector<TControl*> shown;
    std::copy_if(FClients.begin(), FClients.end(), std::back_inserter(shown),
                 [this](TControl* c) { return c->GetVisible() && c->GetParent() == FSite; });
    if (shown.empty())
        return;
    const bool across = Horizontal();
    const int32_t length = across ? clientRect.Width() : clientRect.Height();
    const auto count = static_cast<int32_t>(shown.size());
    for (int32_t i = 0; i < count; ++i) {
        // The last zone takes what the division leaves.
        const int32_t from = length * i / count, to = length * (i + 1) / count;
        const TRect zone = across ? TRect(clientRect.Left + from, clientRect.Top, clientRect.Left + to, clientRect.Bottom)
                                  : TRect(clientRect.Left, clientRect.Top + from, clientRect.Right, clientRect.Top + to);
        FZones.push_back({shown[static_cast<size_t>(i)], zone});
        // The zone is kept whole for painting and hit testing; the control gets a copy reduced by
        // the grabber.
        TRect rect = zone;
        AdjustDockRect(shown[static_cast<size_t>(i)], rect);
        shown[static_cast<size_t>(i)]->SetBoundsRect(rect);
    }
}

TRect TDockTree::NextZone() const
{
    const TRect client = FSite->GetClientRect();
    const auto shown =
        static_cast<int32_t>(std::count_if(FClients.begin(), FClients.end(), [this](TControl* c) {
            return c->GetVisible() && c->GetParent() == FSite;
        }));
    const int32_t length = Horizontal() ? client.Width() : client.Height();
    // Where one more control would go, counted as ResetBounds will count it: with a length of 300
    // and two controls shown the zone starts at 200, the last third. An empty site offers its
    // whole client area.
    const int32_t from = length * shown / (shown + 1);
    return Horizontal() ? TRect(client.Left + from, client.Top, client.Right, client.Bottom)
                        : TRect(client.Left, client.Top + from, client.Right, client.Bottom);
}

TRect TDockTree::ZoneOf(const TControl* control) const
{
    const auto zone =
        std::find_if(FZones.begin(), FZones.end(), [control](const TZone& z) { return z.Control == control; });
    // A control without a zone, such as a hidden one, gets an empty rectangle.
    return zone == FZones.end() ? TRect() : zone->Rect;
}

void TDockTree::PaintSite(TCanvas& canvas)
{
    for (const TZone& zone : FZones)
        PaintDockFrame(canvas, zone.Control, zone.Rect);
}

bool TDockTree::MouseDown(const TPoint& point)
{
    for (const TZone& zone : FZones) {
        TRect client = zone.Rect;
        AdjustDockRect(zone.Control, client);
        // The grabber is what remains of the zone outside the control's own area. In a stacked
        // zone 0, 0, 200, 100 the control starts at 12, so 50, 5 is on the grabber and 50, 40 is
        // passed over.
        if (!PtInRect(zone.Rect, point) || PtInRect(client, point))
            continue;
        // Copied out because the Realign below may rebuild FZones and leave zone dangling. For the
        // same reason the loop is left as soon as a press has been handled.
        TControl* control = zone.Control;
        if (PtInRect(CloseRect(zone.Rect), point)) {
            control->Hide();
            FSite->Realign();
            FSite->Invalidate();
        } else {
            // The press only starts a dock drag: the control leaves the site
            // when a drag that moved past the threshold ends, so a click
            // leaves it docked.
            BeginDock(control);
        }
        return true;
    }
    // False tells the caller that the press was on no grabber.
    return false;
}

TRect TDockTree::CloseRect(const TRect& zone) const
{
    // A box of 10 by 10 within the grabber: for a zone 0, 0, 200, 100 it is 1, 1, 11, 11 at the
    // left, or 188, 1, 198, 11 when the grabber runs along the top.
    if (Horizontal())
        return {zone.Left + 1, zone.Top + 1, zone.Left + GrabberSize - 1, zone.Top + GrabberSize - 1};
    return {zone.Right - GrabberSize, zone.Top + 1, zone.Right - 2, zone.Top + GrabberSize - 1};
}

void TDockTree::AdjustDockRect(TControl* /*control*/, TRect& rect)
{
    // Used both to place the control and to find the grabber in MouseDown, so a change here moves
    // the two together.
    if (Horizontal())
        rect.Left += GrabberSize;
    else
        rect.Top += GrabberSize;
}

void TDockTree::PaintDockFrame(TCanvas& canvas, TControl* /*control*/, const TRect& rect)
{
    TRect close = CloseRect(rect);
    // Two ridges, each 3 pixels thick and side by side, cover pixels 3 to 9 of the 12 in the
    // grabber. They run along it and stop 2 pixels short of the close box.
    for (int32_t offset : {3, 6}) {
        TRect line = Horizontal() ? TRect(rect.Left + offset, close.Bottom + 2, rect.Left + offset + 3, rect.Bottom - 2)
                                  : TRect(rect.Left + 2, rect.Top + offset, close.Left - 2, rect.Top + offset + 3);
        DrawEdge(canvas, line, BDR_RAISEDINNER, BF_RECT);
    }
    DrawFrameControl(canvas, close, DFC_CAPTION, DFCS_CAPTIONCLOSE);
}
