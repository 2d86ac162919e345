/*
 * Implements the base classes of the control library on Qt widgets. A message enters through
 * Perform, WndProc filters it for drags and routes mouse input to the child under the pointer, and
 * Dispatch turns it into virtual calls that fire the event handlers. Bounds flow from SetBounds
 * through BoundsChanged to the widget, the non-client margins, the picture buffer and the
 * canvases, and then to the parent's layout. A windowed control paints into its own buffer or,
 * when it covers its parent opaquely, into a view of the parent's pixels, so the parent's buffer
 * must be settled first. The mouse capture, the drag under way and the locked window are
 * file-level pointers, which the destructors clear.
 */
#include "platform/ui/Controls.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/DockTree.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Gestures.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"
#include "platform/ui/SizeConstraints.h"
#include "platform/ui/WidgetBridge.h"
#include "platform/ui/XDesktop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QRegion>
#include <QColor>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace {

// Receives the mouse messages wherever the pointer is; null while nobody holds the capture. The
// pointer owns nothing, so ~TControl clears it directly, without the WM_CAPTURECHANGED that
// SetCaptureControl sends, because a control being freed can no longer answer.
TControl* CaptureControl = nullptr;
// Declared ahead because SetParent needs it before its definition, which sits in a later block of
// the same unnamed namespace.
void UpdateMouseGrab();
// The window whose WM_SETCURSOR question is being answered.
TWinControl* CursorWindow = nullptr;
// The window LockWindowUpdate holds.
TWinControl* LockedWindow = nullptr;

// What a control canvas draws on while its control has no window to draw on.
QImage* ScratchImage()
{
    // Built on the first call and shared by the canvases that have no window. It gives their
    // painter a valid device, while the drawing itself goes nowhere.
    static QImage image(1, 1, QImage::Format_RGB32);
    return &image;
}

bool IsMouseMessage(uint32_t msg)
{
    return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST;
}

bool IsDoubleClick(uint32_t msg)
{
    return msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
}

TRect Moved(TRect rect, const TPoint& by)
{
    OffsetRect(rect, by.X, by.Y);
    return rect;
}

} // namespace

// ===========================================================================
// TControlCanvas

VELMIRA_CLASS_INFO(TControlCanvas, table) {}
VELMIRA_CLASS_INFO(TWindowCanvas, table) {}

// Starts on the scratch image, so a canvas may be drawn on before SetControl gives it a control.
TControlCanvas::TControlCanvas() : TPainterCanvas(ScratchImage()) {}

TControlCanvas::~TControlCanvas()
{
    // Takes the canvas off its control's list. Left there, it would be called by the control's
    // next RebindCanvases after it was freed.
    SetControl(nullptr);
}

// Keeps both directions in step: the canvas knows its control, and the control lists the canvas so
// that it can rebind it when its place, parent or buffer changes. The old control lets go before
// the new one is noted, so a canvas stands in one list at most.
void TControlCanvas::SetControl(TControl* value)
{
    if (value == FControl)
        return;
    if (FControl)
        FControl->RemoveCanvas(this);
    FControl = value;
    if (FControl)
        FControl->AddCanvas(this);
    Rebind();
}

// Redirects the canvas to the image a paint is using, with that paint's origin and clip. From here
// until Detach, Rebind leaves the canvas alone, so a control that moves during its own painting
// does not lose the target.
void TControlCanvas::Attach(const TCanvas& dc)
{
    // The canvas draws through a painter on an image, so a device of another kind, or one without
    // an image, is refused. The check comes before the first change: a refused canvas keeps its
    // former binding.
    const auto* painter = dynamic_cast<const TPainterCanvas*>(&dc);
    if (!painter || !painter->Image())
        throw EInvalidOperation(
            QStringLiteral("TControlCanvas.Attach: o dispositivo de pintura não tem pixels"));
    FAttached = true;
    // What a paint draws shows when the paint ends: asking the window for an
    // update per drawing call would only schedule another paint.
    OnChange = nullptr;
    SetImage(painter->Image());
    // The clip is copied with the origin, so the control stays inside the part being repainted.
    // When dc has no clip selected, the null region clears the one left from the last binding.
    SetViewportOrg(dc.GetViewportOrg());
    TRegion clip;
    if (dc.GetClipRgn(clip))
        SelectClipRgn(&clip);
    else
        SelectClipRgn(nullptr);
}

// The flag must fall first, since Rebind returns at once while it is set.
void TControlCanvas::Detach()
{
    FAttached = false;
    Rebind();
}

// Runs paint between Attach and Detach, and detaches on an exception too. Otherwise the canvas
// would go on pointing at the pixels of a paint that is over, and Rebind would keep skipping it.
void TControlCanvas::PaintOn(const TCanvas& dc, const std::function<void()>& paint)
{
    Attach(dc);
    try {
        paint();
    } catch (...) {
        Detach();
        throw;
    }
    Detach();
}

void TControlCanvas::DoExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect, const QString& text,
                                  const std::vector<int32_t>& dx)
{
    // Control characters become blanks instead of being removed, so the length stays the same and
    // the entries of dx still belong to their characters: "a", tab, "b" is drawn as "a b" with
    // three advances.
    QString shown = text;
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    inherited::DoExtTextOut(x, y, options, rect, shown, dx);
}

namespace {

// The window a control draws on: its own, or its parent's for a graphic
// control.
TWinControl* DrawingWindow(TControl* control)
{
    auto* window = dynamic_cast<TWinControl*>(control);
    return window ? window : control->GetParent();
}

// A fresh device's clip becomes its meta region: no clip the painting code
// selects reaches past it.
void ClipAsMetaRegion(TCanvas& dc)
{
    dc.SetMetaRgn();
    dc.SelectClipRgn(nullptr);
}

} // namespace

// Points the canvas at the pixels its control shows on, for drawing outside a paint. It has to run
// again whenever the control's place, parent or buffer changes, since the image, origin and clip
// are taken at this moment and do not follow by themselves.
void TControlCanvas::Rebind()
{
    if (FAttached)
        return;
    TPoint origin;
    TRect clip;
    QImage* target = FControl ? FControl->PaintTarget(origin, clip) : nullptr;
    // No control, or a graphic control without a parent: drawing goes to the scratch image, and
    // OnChange is dropped because there is no window to update.
    if (!target) {
        SetImage(ScratchImage());
        SetViewportOrg({0, 0});
        SelectClipRgn(nullptr);
        OnChange = nullptr;
        return;
    }
    SetImage(target);
    SetViewportOrg(origin);
    const TRegion region(clip);
    SelectClipRgn(&region);
    // A target proves that there is a window here, since a graphic control without a parent
    // answers null above. The areas of windows sharing the same pixels are cut out of the clip, or
    // this drawing would run over their pictures.
    const TWinControl* window = DrawingWindow(FControl);
    window->KeepOffSharers(*this, QPoint(origin.X, origin.Y));
    // Drawing between paints shows at once, as on a window.
    OnChange = [control = FControl](TObject*) {
        if (TWinControl* shown = DrawingWindow(control); shown && shown->HandleAllocated())
            shown->RequestUpdate();
    };
}

// ===========================================================================
// TControl

VELMIRA_CLASS_INFO(TControl, table)
{
    table.Property("Left", &TControl::GetLeft, &TControl::SetLeft);
    table.Property("Top", &TControl::GetTop, &TControl::SetTop);
    table.Property("Width", &TControl::GetWidth, &TControl::SetWidth);
    table.Property("Height", &TControl::GetHeight, &TControl::SetHeight);
    table.Property("Align", &TControl::GetAlign, &TControl::SetAlign).Default(alNone);
    table.Property("Anchors", &TControl::GetAnchors, &TControl::SetAnchors).Default(TAnchors{akLeft, akTop});
    table.Property("Color", &TControl::GetColor, &TControl::SetColor).TypeName("TColor");
    table.Property("Cursor", &TControl::GetCursor, &TControl::SetCursor)
        .Default(crDefault)
        .TypeName("TCursor");
    table.Property("Enabled", &TControl::GetEnabled, &TControl::SetEnabled).Default(true);
    table.Property("Font", &TControl::GetFont, &TControl::SetFont);
    table.Property("Hint", &TControl::GetHint, &TControl::SetHint);
    table.Property("ParentColor", &TControl::GetParentColor, &TControl::SetParentColor).Default(true);
    table.Property("ParentFont", &TControl::GetParentFont, &TControl::SetParentFont).Default(true);
    table.Property("ParentShowHint", &TControl::GetParentShowHint, &TControl::SetParentShowHint)
        .Default(true);
    table.Property("PopupMenu", &TControl::GetPopupMenu, &TControl::SetPopupMenu);
    table.Property("ShowHint", &TControl::GetShowHint, &TControl::SetShowHint).Default(false);
    table.Property("Visible", &TControl::GetVisible, &TControl::SetVisible).Default(true);
    table.Property("OnClick", &TControl::OnClick, &TControl::OnClick);
    table.Property("OnDblClick", &TControl::OnDblClick, &TControl::OnDblClick);
    table.Property("OnMouseDown", &TControl::OnMouseDown, &TControl::OnMouseDown);
    table.Property("OnMouseEnter", &TControl::OnMouseEnter, &TControl::OnMouseEnter);
    table.Property("OnMouseLeave", &TControl::OnMouseLeave, &TControl::OnMouseLeave);
    table.Property("OnMouseMove", &TControl::OnMouseMove, &TControl::OnMouseMove);
    table.Property("OnMouseUp", &TControl::OnMouseUp, &TControl::OnMouseUp);
    table.Property("OnMouseWheel", &TControl::OnMouseWheel, &TControl::OnMouseWheel);
    table.Property("OnResize", &TControl::OnResize, &TControl::OnResize);
}

TControl::TControl(TComponent* owner)
    : TComponent(owner), FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks},
      FFont(std::make_unique<TFont>())
{
    // Edits made to the font object itself come back here as well, so FontChanged can repaint the
    // control and end its following of the parent's font without the caller doing more than
    // setting a font property.
    FFont->OnChange = [this](TObject*) { FontChanged(); };
}

// --- Drag and drop: one drag at a time, driven by the source's mouse.

namespace {

// The drag under way. Source is set from BeginDrag on, Started once the pointer has passed the
// threshold, and Target and Accepted hold the answer of the last move. Without a Source there is
// no drag and the other fields mean nothing.
struct TDragOperation {
    TControl* Source = nullptr;
    // Shared, so that the copy EndDrag takes keeps the object alive through the closing events
    // after the global state has been cleared.
    std::shared_ptr<TDragObject> Object;
    TPoint Start;
    int32_t Threshold = 5;
    bool Started = false;
    TControl* Target = nullptr;
    bool Accepted = false;
    TCursor SavedCursor = crDefault;
};

TDragOperation Drag;

// Called as a control is destroyed. A target is simply forgotten, with no dsDragLeave; a source
// takes the whole drag with it, without the end events, but the screen still gets its former
// cursor back.
void ForgetDragControl(TControl* control)
{
    if (Drag.Target == control)
        Drag.Target = nullptr;
    if (Drag.Source == control) {
        if (Drag.Started && Screen())
            Screen()->SetCursor(Drag.SavedCursor);
        Drag = {};
    }
}

// Carries out one move of the drag: finds the target, tells the old and the new one, asks whether
// the drop is accepted, and shows the image and cursor for the answer. Needs Drag.Object set, as
// BeginDrag leaves it.
void DragTo(const TPoint& screen)
{
    TControl* target = FindDragTarget(screen, false);
    if (target)
        target = Drag.Object->FindTarget(target);
    TDragState state = dsDragMove;
    // Going from control A to control B sends dsDragLeave to A and then dsDragEnter to B; the next
    // move inside B sends dsDragMove. The new target is stored only after the old one has been
    // told it was left.
    if (target != Drag.Target) {
        if (TControl* left = Drag.Target) {
            bool ignored = false;
            const TPoint p = left->ScreenToClient(screen);
            Drag.Object->DragOverTarget(left, Drag.Source, p.X, p.Y, dsDragLeave, ignored);
        }
        Drag.Target = target;
        state = dsDragEnter;
    }
    // Cleared before the question, so a place without a target refuses the drop instead of keeping
    // the previous target's answer.
    Drag.Accepted = false;
    if (target) {
        const TPoint p = target->ScreenToClient(screen);
        Drag.Object->DragOverTarget(target, Drag.Source, p.X, p.Y, state, Drag.Accepted);
    }
    // The target may have ended the drag.
    if (!Drag.Object)
        return;
    if (TDragImageList* images = Drag.Object->GetDragImages()) {
        // Over a control that does not show drag images the image waits,
        // hidden, until the pointer leaves it.
        if (!target || target->GetControlStyle().Contains(csDisplayDragImage)) {
            images->BeginDrag(screen);
        } else {
            images->HideDragImage();
            images->DragMove(screen);
        }
    }
    if (Screen())
        Screen()->SetCursor(Drag.Object->GetDragCursor(Drag.Accepted, screen.X, screen.Y));
}

// Past the threshold: the press is a drag now, never a click.
void StartDrag(TControl* source)
{
    // The cursor is saved here, at the real start, so that EndDrag or ForgetDragControl can
    // restore it. With csClicked gone, the release of the button no longer leads to Click.
    Drag.Started = true;
    Drag.SavedCursor = Screen() ? Screen()->GetCursor() : crDefault;
    TControlState state = source->GetControlState();
    state.Exclude(csClicked);
    source->SetControlState(state);
}

// The source's mouse drives the drag; Escape anywhere cancels it.
bool DragMessage(TControl* control, TMessage& message)
{
    // Answers true when the drag has used the message up, which makes WndProc stop. False lets the
    // control handle it as usual, even when the drag has just been cancelled here.
    if (!Drag.Source)
        return false;
    if ((message.Msg == CN_KEYDOWN || message.Msg == WM_KEYDOWN) && message.WParam == VK_ESCAPE) {
        Drag.Source->EndDrag(false);
        message.Result = 1;
        return true;
    }
    if (control != Drag.Source)
        return false;
    switch (message.Msg) {
    case WM_MOUSEMOVE: {
        const TPoint screen = control->ClientToScreen(LParamToPoint(message.LParam));
        // The drag starts when either distance reaches the threshold. With the default 5, a move
        // of 4 right and 4 down is still a press, while 5 in one direction starts the drag and
        // also counts as its first move.
        if (!Drag.Started) {
            if (std::abs(screen.X - Drag.Start.X) < Drag.Threshold && std::abs(screen.Y - Drag.Start.Y) < Drag.Threshold)
                return false;
            StartDrag(control);
        }
        DragTo(screen);
        return true;
    }
    case WM_LBUTTONUP: {
        if (!Drag.Started) {
            // Released before the threshold: a plain click after all.
            control->EndDrag(false);
            return false;
        }
        // The release is used up here and does not reach MouseButtonUp, so the button-down state
        // must be cleared in its place.
        TControlState state = control->GetControlState();
        state.Exclude(csLButtonDown);
        control->SetControlState(state);
        control->EndDrag(true);
        return true;
    }
    // LParam names the new holder of the capture. Losing the mouse to another control cancels the
    // drag, because its moves and its release would no longer arrive. EndDrag gives up the capture
    // itself too, but it has cleared Drag by then, so that message finds no drag.
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<TControl*>(message.LParam) != control)
            control->EndDrag(false);
        return false;
    default:
        return false;
    }
}

} // namespace

void TControl::BeginDrag(bool immediate, int32_t threshold)
{
    BeginDrag(immediate, nullptr, threshold);
}

void TControl::BeginAutoDrag()
{
    if (FDragKind == dkDock)
        BeginDrag(false, std::make_unique<TDragDockObject>(this));
    else
        BeginDrag(false);
}

// Prepares a drag with this control as source and captures the mouse. Unless immediate is set,
// nothing visible happens yet: DragMessage starts the drag once the pointer has moved far enough.
// A negative threshold stands for 5.
void TControl::BeginDrag(bool immediate, std::unique_ptr<TDragObject> object, int32_t threshold)
{
    // There is one drag at a time, so an earlier one is cancelled with its closing events before
    // its state is overwritten.
    if (Drag.Source)
        Drag.Source->EndDrag(false);
    Drag = {};
    Drag.Source = this;
    Drag.Start = GetCursorPos();
    Drag.Threshold = threshold < 0 ? 5 : threshold;
    SetMouseCapture(true);
    // The start events run when no object was passed or when it is a dock object; another
    // ready-made object goes straight in. The handlers get the pointer by reference and may put in
    // an object of their own.
    if (!object || dynamic_cast<TDragDockObject*>(object.get())) {
        if (object)
            DoStartDock(object);
        else
            DoStartDrag(object);
        // A start handler may have ended this drag or begun another one. The state then no longer
        // belongs to this call and must not be given an object.
        if (Drag.Source != this)
            return;
    }
    Drag.Object = object ? std::shared_ptr<TDragObject>(std::move(object)) : std::make_shared<TDragControlObject>(this);
    // Without a threshold to pass, the first target is looked for right where the pointer stands.
    if (immediate) {
        StartDrag(this);
        DragTo(Drag.Start);
    }
}

// Null between drags, and also while the start events of a new drag run, because BeginDrag stores
// the object after them.
TDragObject* DragObject()
{
    return Drag.Object.get();
}

// True from BeginDrag on, so also while the pointer has not passed the threshold yet.
bool TControl::Dragging() const
{
    return Drag.Source == this;
}

// Ends this control's drag. The closing events come in a fixed order: dsDragLeave or the drop on
// the target, then OnEndDrag, OnEndDock for a dock object, and last the object's Finished.
// OnEndDrag also fires, with a null target, for a press that never became a drag.
void TControl::EndDrag(bool drop)
{
    if (Drag.Source != this)
        return;
    // The state is copied and cleared before anything else is called. Giving up the capture and
    // the event handlers may both lead back into EndDrag, which then finds no drag and returns;
    // the copy keeps the object alive meanwhile.
    const TDragOperation ended = Drag;
    Drag = {};
    const TPoint screen = GetCursorPos();
    if (ended.Started && Screen())
        Screen()->SetCursor(ended.SavedCursor);
    if (TDragImageList* images = ended.Started && ended.Object ? ended.Object->GetDragImages() : nullptr)
        images->EndDrag();
    if (GetCaptureControl() == this)
        SetCaptureControl(nullptr);
    // A drop needs all three: it was asked for, the drag had passed its threshold, and the target
    // accepted the last move. Otherwise the target gets dsDragLeave below, so it can take back any
    // mark it drew.
    TControl* target = drop && ended.Started && ended.Accepted ? ended.Target : nullptr;
    if (ended.Target && !target) {
        bool ignored = false;
        const TPoint p = ended.Target->ScreenToClient(screen);
        ended.Object->DragOverTarget(ended.Target, this, p.X, p.Y, dsDragLeave, ignored);
    }
    const TPoint at = target ? target->ScreenToClient(screen) : TPoint{};
    if (target)
        ended.Object->DropOnTarget(target, this, at.X, at.Y);
    DoEndDrag(target, at.X, at.Y);
    if (dynamic_cast<TDragDockObject*>(ended.Object.get()))
        DoEndDock(target, at.X, at.Y);
    // FDropped tells a release from a cancel, even when no target accepted: letting go over a
    // place that refuses gives FDropped true and a null target.
    if (ended.Object) {
        ended.Object->FDropped = drop && ended.Started;
        ended.Object->Finished(target, at.X, at.Y, target != nullptr);
    }
}

void TControl::DoStartDrag(std::unique_ptr<TDragObject>& dragObject)
{
    if (OnStartDrag)
        OnStartDrag(this, dragObject);
}

void TControl::DoStartDock(std::unique_ptr<TDragObject>& dragObject)
{
    if (OnStartDock)
        OnStartDock(this, dragObject);
}

void TControl::DoEndDock(TObject* target, int32_t x, int32_t y)
{
    if (OnEndDock)
        OnEndDock(this, target, x, y);
}

// Made at the first request. SetBounds tests the pointer, so a control nobody asked for limits
// skips them. When limits change, setting the present bounds again is enough, since SetBounds
// applies them to the size it is given.
TSizeConstraints* TControl::GetConstraints()
{
    if (!FConstraints) {
        FConstraints = std::make_unique<TSizeConstraints>();
        // New limits hold at once.
        FConstraints->OnChange = [this](TObject*) { SetBounds(FLeft, FTop, FWidth, FHeight); };
    }
    return FConstraints.get();
}

void TControl::SetConstraints(TSizeConstraints* value)
{
    GetConstraints()->Assign(value);
}

// Made at the first request, like the constraints. CreateWnd tests the pointer as well, so a
// control without touch settings grabs no gestures; a change made later arrives through
// TouchChanged.
TTouchManager* TControl::GetTouch()
{
    if (!FTouch) {
        FTouch = std::make_unique<TTouchManager>();
        FTouch->OnChange = [this](TObject*) { TouchChanged(); };
    }
    return FTouch.get();
}

void TControl::SetTouch(TTouchManager* value)
{
    GetTouch()->Assign(value);
}

void TControl::DoGesture(const TGestureEventInfo& info, bool& handled)
{
    if (OnGesture)
        OnGesture(this, info, handled);
}

void TControl::DoContextPopup(const TPoint& mousePos, bool& handled)
{
    if (OnContextPopup)
        OnContextPopup(this, mousePos, handled);
}

VELMIRA_CLASS_INFO(TDragObject, table) {}

TCursor TDragObject::GetDragCursor(bool accepted, int32_t, int32_t)
{
    return accepted ? crDrag : crNoDrop;
}

void TDragObject::Finished(TObject*, int32_t, int32_t, bool) {}

void TDragObject::DragOverTarget(TControl* target, TControl* source, int32_t x, int32_t y, TDragState state,
                                 bool& accept)
{
    target->DragOver(source, x, y, state, accept);
}

void TDragObject::DropOnTarget(TControl* target, TControl* source, int32_t x, int32_t y)
{
    target->DragDrop(source, x, y);
}

VELMIRA_CLASS_INFO(TDragControlObject, table) {}

TCursor TDragControlObject::GetDragCursor(bool accepted, int32_t, int32_t)
{
    return accepted ? FControl->GetDragCursor() : crNoDrop;
}

TDragImageList* TDragControlObject::GetDragImages()
{
    return FControl->GetDragImages();
}

// Having a handler means yes by default: it must set accept to false to refuse. A control without
// a handler refuses every drag.
void TControl::DragOver(TObject* source, int32_t x, int32_t y, TDragState state, bool& accept)
{
    accept = static_cast<bool>(OnDragOver);
    if (OnDragOver)
        OnDragOver(this, source, x, y, state, accept);
}

void TControl::DragDrop(TObject* source, int32_t x, int32_t y)
{
    if (OnDragDrop)
        OnDragDrop(this, source, x, y);
}

void TControl::DoEndDrag(TObject* target, int32_t x, int32_t y)
{
    if (OnEndDrag)
        OnEndDrag(this, target, x, y);
}

// Unhooks the control from everything that holds a plain pointer to it: the drag, the capture, the
// application, its canvases and its parent. By now the derived destructors have run, so for the
// parent this is only a TControl, and RemoveControl allows for that.
TControl::~TControl()
{
    Destroying();
    ForgetDragControl(this);
    if (CaptureControl == this)
        CaptureControl = nullptr;
    if (TApplication* app = Application())
        app->ControlDestroying(this);
    // Works on a copy of the list, because SetControl(nullptr) makes each canvas erase itself from
    // FCanvases.
    for (TControlCanvas* canvas : std::vector<TControlCanvas*>(FCanvases))
        canvas->SetControl(nullptr);
    if (FParent)
        FParent->RemoveControl(this);
}

TComponent* TControl::GetParentComponent() const
{
    return FParent;
}

// A component that is not a windowed control is ignored and the present parent stays.
void TControl::SetParentComponent(TComponent* value)
{
    if (auto* parent = dynamic_cast<TWinControl*>(value))
        SetParent(parent);
}

// Moves the control from its old parent to the new one; null takes it out. The check for a cycle
// runs before either list is touched, so a refused parent leaves the control where it was.
void TControl::SetParent(TWinControl* value)
{
    if (value == FParent)
        return;
    for (const TControl* p = value; p; p = p->FParent)
        if (p == this)
            throw EInvalidOperation(
                QStringLiteral("TControl.SetParent: um controle não pode conter a si mesmo"));
    if (FParent)
        FParent->RemoveControl(this);
    if (value)
        value->InsertControl(this);
    // The grab belongs to a widget, and the move has just re-parented it, so it is taken again for
    // the control that still holds the capture.
    if (CaptureControl == this)
        UpdateMouseGrab();
}

// Every change of place or size passes here. The size is first brought to zero or more and into
// the constraints; unchanged bounds then return without a message, which also lets a layout that
// changes nothing come to rest. Handlers run after the fields, the widget and the canvases agree.
void TControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (FConstraints)
        FConstraints->Apply(width, height);
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight)
        return;
    // Without a parent the control may be a window of its own, so WM_WINDOWPOSCHANGING gets the
    // proposed bounds to alter before they are stored. The comparison is repeated, as the handler
    // may have put the old bounds back.
    if (!FParent) {
        // A window of its own may still move its proposed place (snapping).
        TWindowPos proposed{this, left, top, width, height};
        Perform(WM_WINDOWPOSCHANGING, 0, PointerToParam(&proposed));
        left = proposed.X;
        top = proposed.Y;
        width = std::max(proposed.Cx, 0);
        height = std::max(proposed.Cy, 0);
        if (left == FLeft && top == FTop && width == FWidth && height == FHeight)
            return;
    }
    const TRect old = GetBoundsRect();
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    // The anchors measure from the last bounds set by the program or the user. Bounds given by the
    // parent's own layout are left out: a control squeezed to width 0 in a narrow parent gets its
    // full width back when the parent grows again.
    if (FParent && !FParent->FAligning) {
        FAnchorBounds = GetBoundsRect();
        FAnchorParentSize = {FParent->GetClientWidth(), FParent->GetClientHeight()};
    }
    BoundsChanged(old);
    TWindowPos pos{this, FLeft, FTop, FWidth, FHeight};
    Perform(WM_WINDOWPOSCHANGED, 0, PointerToParam(&pos));
    if (old.Left != FLeft || old.Top != FTop)
        Perform(WM_MOVE, 0, MakeLParam(FLeft, FTop));
    if (old.Width() != FWidth || old.Height() != FHeight)
        Perform(WM_SIZE, SIZE_RESTORED, MakeLParam(GetClientWidth(), GetClientHeight()));
    // Comes last, so the neighbours are laid out against the final bounds, including what the
    // handlers above changed.
    RequestAlign();
}

// Both the area left and the area taken need repainting, for the control has no window and its
// parent's pixels show it. The canvases move along, since their origin and clip come from the
// bounds.
void TControl::BoundsChanged(const TRect& oldBounds)
{
    if (FParent && FVisible) {
        FParent->InvalidateRect(oldBounds);
        FParent->InvalidateRect(GetBoundsRect());
    }
    RebindCanvases();
}

TRect TControl::GetClientRect() const
{
    return {0, 0, FWidth, FHeight};
}

// Adds what lies around the client area to the size asked for. A control 200 wide with a client
// width of 190 that is asked for 300 becomes 200 - 190 + 300 = 310 wide.
void TControl::SetClientSize(int32_t width, int32_t height)
{
    SetBounds(FLeft, FTop, FWidth - GetClientWidth() + width, FHeight - GetClientHeight() + height);
}

TPoint TControl::GetClientOrigin() const
{
    if (!FParent)
        return {FLeft, FTop};
    const TPoint origin = FParent->GetClientOrigin();
    return {origin.X + FLeft, origin.Y + FTop};
}

TPoint TControl::ClientToScreen(const TPoint& point) const
{
    const TPoint origin = GetClientOrigin();
    return {point.X + origin.X, point.Y + origin.Y};
}

TPoint TControl::ScreenToClient(const TPoint& point) const
{
    const TPoint origin = GetClientOrigin();
    return {point.X - origin.X, point.Y - origin.Y};
}

void TControl::SetAlign(TAlign value)
{
    if (value == FAlign)
        return;
    FAlign = value;
    RequestAlign();
}

// New anchors count from the present bounds and the parent's present size, so setting them moves
// nothing by itself; the next change of the parent's size does.
void TControl::SetAnchors(const TAnchors& value)
{
    FAnchors = value;
    if (FParent) {
        FAnchorBounds = GetBoundsRect();
        FAnchorParentSize = {FParent->GetClientWidth(), FParent->GetClientHeight()};
    }
}

// Places the control for the parent's new size. It works from the bounds and parent size recorded
// together, not from the current ones, so rounding does not add up over many small resizes.
// Without a recorded size, or when the parent's size has not changed, nothing moves.
void TControl::ApplyAnchors(const TSize& oldSize, const TSize& newSize)
{
    if (FAnchorParentSize == TSize{} || oldSize == newSize)
        return;
    const TRect b = FAnchorBounds;
    // One axis: with both anchors the size follows the parent, with the far
    // one only the position does, with neither the control keeps its
    // centre's share of the parent.
    auto axis = [](bool nearSide, bool farSide, int32_t pos, int32_t size, int32_t oldParent,
                   int32_t newParent, int32_t& outPos, int32_t& outSize) {
        outPos = pos;
        outSize = size;
        // With a parent going from 200 to 300 and a control at 30, 20 wide: both anchors make it
        // 120 wide, the far one alone moves it to 130, and neither takes its centre from 40 to 60,
        // so it starts at 50. A shrinking parent stops the size at 0, and an old size of 0 is kept
        // out of the division.
        const int32_t delta = newParent - oldParent;
        if (nearSide && farSide)
            outSize = std::max(size + delta, 0);
        else if (farSide)
            outPos = pos + delta;
        else if (!nearSide && oldParent > 0)
            outPos = MulDiv(pos + size / 2, newParent, oldParent) - size / 2;
    };
    int32_t left, width, top, height;
    axis(FAnchors.Contains(akLeft), FAnchors.Contains(akRight), b.Left, b.Width(), FAnchorParentSize.cx,
         newSize.cx, left, width);
    axis(FAnchors.Contains(akTop), FAnchors.Contains(akBottom), b.Top, b.Height(), FAnchorParentSize.cy,
         newSize.cy, top, height);
    SetBounds(left, top, width, height);
}

// An aligned control has its parent lay out again with itself named, which gives it precedence in
// its group. During the parent's own layout AlignControl returns at once, so the SetBounds calls
// made there do not start another round.
void TControl::RequestAlign()
{
    if (FParent && FAlign != alNone)
        FParent->AlignControl(this);
    if (FParent)
        FParent->ControlsChanged();
}

void TControl::SetVisible(bool value)
{
    if (value == FVisible)
        return;
    FVisible = value;
    Perform(CM_VISIBLECHANGED, value);
    NotifyHostDockSite(CM_VISIBLECHANGED);
    // Asks the parent directly, as Invalidate does nothing for a hidden control: one just hidden
    // would otherwise leave its picture standing.
    if (FParent)
        FParent->InvalidateRect(GetBoundsRect());
    RequestAlign();
}

// The parents hear of it first through ShowControl, which passes up the whole chain, so a
// container can bring the part holding this control into view before it is made visible.
void TControl::Show()
{
    if (FParent)
        FParent->ShowControl(this);
    SetVisible(true);
}

bool TControl::Showing() const
{
    return FVisible && FParent && FParent->Showing();
}

// The common setter: an equal value does nothing, a new one is stored before the message goes out,
// so the handlers of the message read the new value.
template <class T> void TControl::Change(T& field, const T& value, uint32_t message)
{
    if (field == value)
        return;
    field = value;
    Perform(message);
    NotifyHostDockSite(message);
}

// A docked control's host hears of two changes, the text and the visibility, with the control in
// WParam and the message in LParam; other messages are dropped here.
void TControl::NotifyHostDockSite(uint32_t message)
{
    if (FHostDockSite && (message == CM_TEXTCHANGED || message == CM_VISIBLECHANGED))
        FHostDockSite->Perform(CM_DOCKNOTIFICATION, static_cast<uintptr_t>(PointerToParam(this)), message);
}

// Turning the flag on sends the message at once, which fetches the parent's present value. Turning
// it off keeps the value the control has.
void TControl::FollowParent(bool& flag, bool value, uint32_t message)
{
    flag = value;
    if (value)
        Perform(message);
}

void TControl::SetEnabled(bool value)
{
    Change(FEnabled, value, CM_ENABLEDCHANGED);
}

// Setting a colour, even the present one, ends the following of the parent. The flag falls before
// the message goes out, so its handlers already see a control with its own colour.
void TControl::SetColor(TColor value)
{
    FParentColor = false;
    Change(FColor, value, CM_COLORCHANGED);
}

void TControl::SetParentColor(bool value)
{
    FollowParent(FParentColor, value, CM_PARENTCOLORCHANGED);
}

void TControl::SetParentFont(bool value)
{
    FollowParent(FParentFont, value, CM_PARENTFONTCHANGED);
}

// Reached for a font set by the program and for one copied from the parent. FApplyingParentFont
// tells them apart: without it, the copy would end ParentFont and the next change of the parent's
// font would be missed.
void TControl::FontChanged()
{
    if (!FApplyingParentFont)
        FParentFont = false;
    Perform(CM_FONTCHANGED);
}

void TControl::SetText(const QString& value)
{
    Change(FText, value, CM_TEXTCHANGED);
}

void TControl::SetShowHint(bool value)
{
    FParentShowHint = false;
    Change(FShowHint, value, CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool value)
{
    FollowParent(FParentShowHint, value, CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetCursor(TCursor value)
{
    Change(FCursor, value, CM_CURSORCHANGED);
}

// The control asks the menu to report when it is freed, and Notification then clears the pointer.
// The request to the former menu is withdrawn first, as the control no longer cares about it.
void TControl::SetPopupMenu(TPopupMenu* value)
{
    if (FPopupMenu)
        FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = value;
    if (FPopupMenu)
        FPopupMenu->FreeNotification(this);
}

void TControl::SetBiDiMode(TBiDiMode value)
{
    if (value == FBiDiMode)
        return;
    FBiDiMode = value;
    Invalidate();
}

void TControl::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == FPopupMenu)
        FPopupMenu = nullptr;
}

TBasicAction* TControl::GetAction() const
{
    return FActionLink ? FActionLink->GetAction() : nullptr;
}

// Links the control to an action; null drops the link and leaves the caption, hint and states as
// they are.
void TControl::SetAction(TBasicAction* value)
{
    if (!value) {
        FActionLink.reset();
        return;
    }
    if (!FActionLink)
        FActionLink = std::make_unique<TActionLink>(this);
    FActionLink->SetAction(value);
    // A freed action unlinks itself from the link, so the link never
    // points at it afterwards.
    FActionLink->OnChange = [this](TObject* sender) { ActionChange(sender, false); };
    // An action that is still loading fills in only what the control has left at its defaults, so
    // values already set on the control win; otherwise the action's values overwrite them.
    ActionChange(value, value->GetComponentState().Contains(csLoading));
}

// With checkDefaults, a value is taken over where the control still has an empty caption or hint,
// or is still enabled or visible. A control captioned "Save" keeps that, while an empty caption
// takes the action's. A sender that is no TCustomAction has nothing to give.
void TControl::ActionChange(TObject* sender, bool checkDefaults)
{
    auto* action = dynamic_cast<TCustomAction*>(sender);
    if (!action)
        return;
    if (!checkDefaults || GetCaption().isEmpty())
        SetCaption(action->GetCaption());
    if (!checkDefaults || FEnabled)
        SetEnabled(action->GetEnabled());
    if (!checkDefaults || FHint.isEmpty())
        SetHint(action->GetHint());
    if (!checkDefaults || FVisible)
        SetVisible(action->GetVisible());
}

// Scales place, size and font by M / D: with 120 / 96, a width of 80 becomes 100. A font that
// follows the parent is left alone, because it changes with the parent's and would otherwise be
// scaled twice.
void TControl::ChangeScale(int32_t M, int32_t D)
{
    SetBounds(MulDiv(FLeft, M, D), MulDiv(FTop, M, D), MulDiv(FWidth, M, D), MulDiv(FHeight, M, D));
    if (!FParentFont)
        FFont->SetHeight(MulDiv(FFont->GetHeight(), M, D));
}

// Enter and leave messages may name a child in LParam; zero stands for the control itself.
TControl* TControl::NamedControl(const TMessage& message)
{
    auto* named = ParamToPointer<TControl>(message.LParam);
    return named ? named : this;
}

void TControl::MouseEnter(TControl* control)
{
    if (OnMouseEnter)
        OnMouseEnter(control);
}

void TControl::MouseLeave(TControl* control)
{
    if (OnMouseLeave)
        OnMouseLeave(control);
}

void TControl::Changed()
{
    Perform(CM_CHANGED, 0, PointerToParam(this));
}

// Sends a message straight to the control and waits for it: the handlers have run when the call
// returns. The result starts at 0, which callers read as not handled.
intptr_t TControl::Perform(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    TMessage message{msg, wParam, lParam, 0};
    WndProc(message);
    return message.Result;
}

// The first stop of a message. A running drag may use it up, then a left press may begin an
// automatic drag, and what remains goes to Dispatch. The order matters: a drag must see the moves
// and the release before the control treats them as its own.
void TControl::WndProc(TMessage& message)
{
    if (DragMessage(this, message))
        return;
    // In automatic mode the press becomes the beginning of a drag and does not reach MouseDown. In
    // the designer the mode has no effect, so the control can be pressed there like the others.
    if ((message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK) && FDragMode == dmAutomatic &&
        !GetComponentState().Contains(csDesigning)) {
        BeginAutoDrag();
        return;
    }
    // A double click's number lies two above the press of the same button, so subtracting 2 turns
    // WM_LBUTTONDBLCLK (0x203) into WM_LBUTTONDOWN (0x201). The hint code sees the moves before
    // the control handles them.
    if (IsMouseMessage(message.Msg)) {
        // A window that does not take double clicks hears a second press.
        if (IsDoubleClick(message.Msg) && !FControlStyle.Contains(csDoubleClicks))
            message.Msg -= 2;
        if (message.Msg == WM_MOUSEMOVE)
            if (TApplication* app = Application())
                app->HintMouseMessage(this, message);
    }
    Dispatch(message);
}

void TControl::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        HandleMouse(message);
        return;
    // The distance is the signed high word of WParam: 0xFF88 reads as -120, a turn towards the
    // user. A wheel nobody handles climbs to the parent with its parameters unchanged, until a
    // control answers or the parents end.
    case WM_MOUSEWHEEL: {
        const auto delta = static_cast<int16_t>(HiWord(message.WParam));
        if (DoMouseWheel(KeysToShiftState(LoWord(message.WParam)), delta, LParamToPoint(message.LParam)))
            message.Result = 1;
        else if (FParent)
            message.Result = FParent->Perform(message.Msg, message.WParam, message.LParam);
        return;
    }
    // The point comes in screen coordinates, or as (-1, -1) when the keyboard asked. The handler
    // gets that pair untranslated so it can tell, while the menu then opens at the control's
    // top-left corner. Without a handler or a menu of its own, the control passes the question to
    // its parent.
    case WM_CONTEXTMENU: {
        TPoint point = LParamToPoint(message.LParam);
        const bool fromKeyboard = point.X == -1 && point.Y == -1;
        bool handled = false;
        DoContextPopup(fromKeyboard ? point : ScreenToClient(point), handled);
        if (handled) {
            message.Result = 1;
            return;
        }
        if (fromKeyboard)
            point = ClientToScreen({0, 0});
        if (ShowPopupMenu(point))
            message.Result = 1;
        else if (FParent)
            message.Result = FParent->Perform(message.Msg, message.WParam, message.LParam);
        return;
    }
    case WM_SIZE:
        Resize();
        return;
    case WM_GESTURE: {
        bool handled = false;
        DoGesture(*ParamToPointer<const TGestureEventInfo>(message.LParam), handled);
        message.Result = handled ? 1 : 0;
        return;
    }
    case CM_MOUSEENTER:
        MouseEnter(NamedControl(message));
        return;
    case CM_MOUSELEAVE:
        if (TApplication* app = Application())
            app->HintMouseLeave(this);
        MouseLeave(NamedControl(message));
        return;
    // HTCLIENT is not zero, so ControlAtPos takes the control as hit across its whole rectangle. A
    // descendant that answers 0 for a point lets the mouse through to what lies below.
    case CM_HITTEST:
        message.Result = HTCLIENT;
        return;
    case WM_SETCURSOR:
        SetWindowCursor(FCursor);
        message.Result = 1;
        return;
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
        Invalidate();
        return;
    case CM_PARENTCOLORCHANGED: {
        if (!FParentColor || !FParent)
            return;
        // A parent that shows another colour than its own Color (a toolbar of
        // clNone in its theme's colour) hands its children the one it shows.
        const TColor shown = message.WParam ? static_cast<TColor>(message.LParam) : FParent->GetColor();
        if (FColor != shown) {
            FColor = shown;
            Perform(CM_COLORCHANGED);
        }
        return;
    }
    // The flag surrounds the copy because changing FFont calls FontChanged, which would take it
    // for a font of the control's own and clear ParentFont.
    case CM_PARENTFONTCHANGED:
        if (FParentFont && FParent) {
            FApplyingParentFont = true;
            FFont->Assign(FParent->GetFont());
            FApplyingParentFont = false;
        }
        return;
    case CM_PARENTSHOWHINTCHANGED:
        if (FParentShowHint && FParent && FShowHint != FParent->GetShowHint()) {
            FShowHint = FParent->GetShowHint();
            Perform(CM_SHOWHINTCHANGED);
        }
        return;
    case CM_CANCELMODE:
        SetMouseCapture(false);
        return;
    default:
        DefaultHandler(message);
    }
}

void TControl::DefaultHandler(TMessage& message)
{
    message.Result = 0;
}

// Translates the mouse messages into virtual calls. csNoStdEvents silences MouseDown, MouseMove
// and MouseUp, while capture, Click and DblClick follow their own style flags and go on without
// them.
void TControl::HandleMouse(TMessage& message)
{
    const TPoint p = LParamToPoint(message.LParam);
    const TShiftState shift = KeysToShiftState(message.WParam);
    const bool events = !FControlStyle.Contains(csNoStdEvents);
    switch (message.Msg) {
    case WM_MOUSEMOVE:
        if (events)
            MouseMove(shift, p.X, p.Y);
        return;
    case WM_LBUTTONDOWN:
        MouseButtonDown(message, mbLeft);
        return;
    case WM_RBUTTONDOWN:
        MouseButtonDown(message, mbRight);
        return;
    case WM_MBUTTONDOWN:
        MouseButtonDown(message, mbMiddle);
        return;
    case WM_LBUTTONUP:
        MouseButtonUp(message, mbLeft);
        return;
    // MouseUp comes first, then the context menu question in screen coordinates; it is sent even
    // when csNoStdEvents has silenced MouseUp.
    case WM_RBUTTONUP:
        MouseButtonUp(message, mbRight);
        // The window's own answer to a right click: the context menu.
        Perform(WM_CONTEXTMENU, 0, PointToLParam(ClientToScreen(p)));
        return;
    case WM_MBUTTONUP:
        MouseButtonUp(message, mbMiddle);
        return;
    // The second press of a double click takes the capture like a first one but does not set
    // csClicked, so the release after it fires no second Click. DblClick runs before MouseDown,
    // which gets ssDouble.
    case WM_LBUTTONDBLCLK:
        if (FControlStyle.Contains(csCaptureMouse))
            SetMouseCapture(true);
        if (FControlStyle.Contains(csClickEvents))
            DblClick();
        if (events)
            MouseDown(mbLeft, shift + TShiftState{ssDouble}, p.X, p.Y);
        return;
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        if (events)
            MouseDown(message.Msg == WM_RBUTTONDBLCLK ? mbRight : mbMiddle, shift + TShiftState{ssDouble},
                      p.X, p.Y);
        return;
    default:
        return;
    }
}

// The states and the capture are set before MouseDown, so a handler sees the control as pressed.
// Captures and clicks belong to the left button; the others only report.
void TControl::MouseButtonDown(TMessage& message, TMouseButton button)
{
    if (button == mbLeft) {
        FControlState.Include(csLButtonDown);
        if (FControlStyle.Contains(csCaptureMouse))
            SetMouseCapture(true);
        if (FControlStyle.Contains(csClickEvents))
            FControlState.Include(csClicked);
    }
    if (!FControlStyle.Contains(csNoStdEvents)) {
        const TPoint p = LParamToPoint(message.LParam);
        MouseDown(button, KeysToShiftState(message.WParam), p.X, p.Y);
    }
}

// For the left button the order is capture released, Click, then MouseUp. A click handler thus
// runs with the mouse free. csClicked is cleared before Click, so a handler that pumps messages
// does not click again.
void TControl::MouseButtonUp(TMessage& message, TMouseButton button)
{
    const TPoint p = LParamToPoint(message.LParam);
    if (button == mbLeft) {
        FControlState.Exclude(csLButtonDown);
        if (FControlStyle.Contains(csCaptureMouse))
            SetMouseCapture(false);
        if (FControlState.Contains(csClicked)) {
            FControlState.Exclude(csClicked);
            // Since the press took the capture, the release may arrive from outside the control.
            // Moving off before letting go is how the user takes a click back.
            if (GetClientRect().Contains(p.X, p.Y))
                Click();
        }
    }
    if (!FControlStyle.Contains(csNoStdEvents))
        MouseUp(button, KeysToShiftState(message.WParam), p.X, p.Y);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

// OnMouseWheel is asked first. If it leaves the turn unhandled, the sign chooses the handler for
// one direction: negative is down, positive up, and 0 goes to neither. A false answer lets the
// parent try.
bool TControl::DoMouseWheel(TShiftState shift, int32_t wheelDelta, const TPoint& mousePos)
{
    bool handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
    if (!handled && wheelDelta != 0)
        handled = wheelDelta < 0 ? DoMouseWheelDown(shift, mousePos) : DoMouseWheelUp(shift, mousePos);
    return handled;
}

bool TControl::DoMouseWheelDown(TShiftState shift, const TPoint& mousePos)
{
    bool handled = false;
    if (OnMouseWheelDown)
        OnMouseWheelDown(this, shift, mousePos, handled);
    return handled;
}

bool TControl::DoMouseWheelUp(TShiftState shift, const TPoint& mousePos)
{
    bool handled = false;
    if (OnMouseWheelUp)
        OnMouseWheelUp(this, shift, mousePos, handled);
    return handled;
}

void TControl::Resize()
{
    if (OnResize)
        OnResize(this);
}

// A handler of the control's own wins over its action; one bound to the
// action's own method runs through the action, which may refuse (disabled)
// or check itself first.
void TControl::Click()
{
    // Three cases: an OnClick that differs from the action's own handler runs alone; otherwise a
    // linked action runs through the link; and without a link, or in the designer, a plain OnClick
    // runs.
    TBasicAction* action = GetAction();
    if (OnClick && action && !SameHandler(OnClick, action->OnExecute)) {
        OnClick(this);
        return;
    }
    if (FActionLink && !GetComponentState().Contains(csDesigning)) {
        FActionLink->Execute();
        return;
    }
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

// False means that no menu opened, and WM_CONTEXTMENU then goes on to the parent. CancelMode runs
// before Popup, so no control still holds the mouse when the menu needs it.
bool TControl::ShowPopupMenu(const TPoint& screenPoint)
{
    if (!FPopupMenu || !FPopupMenu->GetAutoPopup())
        return false;
    CancelMode();
    FPopupMenu->SetPopupComponent(this);
    FPopupMenu->Popup(screenPoint.X, screenPoint.Y);
    return true;
}

// A control without a window has no surface of its own, so its rectangle in the parent is marked.
// TWinControl replaces this with its own invalid areas.
void TControl::Invalidate()
{
    if (FParent && FVisible)
        FParent->InvalidateRect(GetBoundsRect());
}

void TControl::Update()
{
    if (FParent)
        FParent->Update();
}

void TControl::Repaint()
{
    Invalidate();
    Update();
}

// Compares with the file-level pointer, so there is no flag in the control that could fall out of
// step with the real holder.
bool TControl::GetMouseCapture() const
{
    return CaptureControl == this;
}

// Letting go works only for the present holder: false from another control leaves the capture
// alone.
void TControl::SetMouseCapture(bool value)
{
    if (value)
        SetCaptureControl(this);
    else if (CaptureControl == this)
        SetCaptureControl(nullptr);
}

void TControl::BringToFront()
{
    SetZOrder(true);
}

void TControl::SendToBack()
{
    SetZOrder(false);
}

// The end of FControls is the top: PaintControls paints from the front of the list, so later ones
// cover earlier ones, and ControlAtPos searches from the back. A windowed control also moves its
// widget, so Qt's stacking agrees. The tab order is a separate list and stays.
void TControl::SetZOrder(bool topMost)
{
    if (!FParent)
        return;
    auto& list = FParent->FControls;
    std::erase(list, this);
    list.insert(topMost ? list.end() : list.begin(), this);
    if (auto* window = dynamic_cast<TWinControl*>(this); window && window->HandleAllocated()) {
        if (topMost)
            window->Widget()->raise();
        else
            window->Widget()->lower();
        // The windows it went under take back the pixels they share with it.
        if (!topMost && window->SharesBuffer())
            FParent->ReclaimArea(window->Widget()->geometry(), window);
    }
    Invalidate();
}

void TControl::AddCanvas(TControlCanvas* canvas)
{
    FCanvases.push_back(canvas);
}

void TControl::RemoveCanvas(TControlCanvas* canvas)
{
    std::erase(FCanvases, canvas);
}

void TControl::RebindCanvases()
{
    for (TControlCanvas* canvas : FCanvases)
        canvas->Rebind();
}

// Takes the parent's image and narrows it to this control. With the parent's client area starting
// at (2, 2) and the control at (10, 5), the origin is (12, 7), and the clip is the control's
// rectangle cut by the parent's.
QImage* TControl::PaintTarget(TPoint& origin, TRect& clip)
{
    if (!FParent)
        return nullptr;
    TRect parentClip;
    QImage* image = FParent->PaintTarget(origin, parentClip);
    origin = {origin.X + FLeft, origin.Y + FTop};
    IntersectRect(clip, parentClip, Bounds(origin.X, origin.Y, FWidth, FHeight));
    return image;
}

// ===========================================================================
// Capture

TControl* GetCaptureControl()
{
    return CaptureControl;
}

namespace {

// On a real window system the window holding the capture also grabs the
// mouse: the window system delivers moves and the release to the window
// the button went down in, and forgets it once that window is re-parented
// (a toolbar dragged into another dock). Taken again after a re-parent.
QPointer<QWidget> MouseGrabWidget;

// Gives the grab to the widget of the capture's holder and takes it from the former one. It is
// skipped on the offscreen platform, which has no real pointer to grab. A graphic control has no
// widget, so its capture works through routing alone. The QPointer turns null with a deleted
// widget, so no freed one is released.
void UpdateMouseGrab()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    QWidget* wanted = nullptr;
    if (auto* window = dynamic_cast<TWinControl*>(CaptureControl);
        window && window->HandleAllocated() && window->Widget()->isVisible())
        wanted = window->Widget();
    if (MouseGrabWidget)
        MouseGrabWidget->releaseMouse();
    MouseGrabWidget = wanted;
    if (wanted)
        wanted->grabMouse();
}

} // namespace

// The new holder is stored before the old one is told, so its WM_CAPTURECHANGED handler already
// finds the final state and may set the capture anew. LParam carries the new holder, null for a
// plain release.
void SetCaptureControl(TControl* control)
{
    if (control == CaptureControl)
        return;
    TControl* old = CaptureControl;
    CaptureControl = control;
    UpdateMouseGrab();
    if (old)
        old->Perform(WM_CAPTURECHANGED, 0, PointerToParam(control));
}

void ReleaseCapture()
{
    SetCaptureControl(nullptr);
}

// Stops whatever the mouse or the focused control is in the middle of. The holder of the capture
// hears it first, then the focused control if it is another one; the release at the end covers a
// holder whose handler kept the capture.
void CancelMode()
{
    TControl* capture = CaptureControl;
    if (capture)
        capture->Perform(CM_CANCELMODE, 0, PointerToParam(capture));
    TWinControl* focused = Screen()->GetActiveControl();
    if (focused && focused != capture)
        focused->Perform(CM_CANCELMODE, 0, PointerToParam(focused));
    ReleaseCapture();
}

// ===========================================================================
// TWinControl

VELMIRA_CLASS_INFO(TWinControl, table)
{
    table.Property("TabOrder", &TWinControl::GetTabOrder, &TWinControl::SetTabOrder);
    table.Property("TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop).Default(false);
    table.Property("OnEnter", &TWinControl::OnEnter, &TWinControl::OnEnter);
    table.Property("OnExit", &TWinControl::OnExit, &TWinControl::OnExit);
    table.Property("OnKeyDown", &TWinControl::OnKeyDown, &TWinControl::OnKeyDown);
    table.Property("OnKeyPress", &TWinControl::OnKeyPress, &TWinControl::OnKeyPress);
    table.Property("OnKeyUp", &TWinControl::OnKeyUp, &TWinControl::OnKeyUp);
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

// Frees the children, then the timers, the bridge and the widget. The focus leaves first, while
// the parents can still be followed up to the form.
TWinControl::~TWinControl()
{
    Destroying();
    if (LockedWindow == this)
        LockedWindow = nullptr;
    if (TApplication* app = Application())
        app->ControlDestroying(this);
    if (TForm* form = GetParentForm(this); form && form != this)
        form->DefocusControl(this, true);
    // Each child's destructor calls RemoveControl, which shortens FControls and ends the loop.
    // Working from the back avoids shifting the rest of the list.
    while (!FControls.empty())
        delete FControls.back();
    FTimers.clear();
    // The bridge goes first, so the widget's last events reach no one.
    FBridge.reset();
    FWidget.reset();
}

TControl* TWinControl::GetControl(int32_t index) const
{
    if (index < 0 || index >= GetControlCount())
        throw EListError(QStringLiteral("TWinControl.GetControl: índice %1 fora da lista").arg(index));
    return FControls[static_cast<size_t>(index)];
}

bool TWinControl::ContainsControl(const TControl* control) const
{
    return ControlContains(this, control);
}

// Looks for the topmost child under a client point, so it walks the list from the back. Hidden
// children, and disabled or windowed ones if not allowed, are passed over. A child that answers 0
// to CM_HITTEST, asked in its own coordinates, lets the search go on below it.
TControl* TWinControl::ControlAtPos(const TPoint& point, bool allowDisabled, bool allowWinControls) const
{
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
        TControl* c = *it;
        if (!c->FVisible || (!allowDisabled && !c->FEnabled))
            continue;
        if (!allowWinControls && dynamic_cast<TWinControl*>(c))
            continue;
        if (!c->GetBoundsRect().Contains(point.X, point.Y))
            continue;
        if (c->Perform(CM_HITTEST, 0, PointToLParam({point.X - c->FLeft, point.Y - c->FTop})) != 0)
            return c;
    }
    return nullptr;
}

// Hands the same message to the children until one answers with a result other than 0. The index
// is compared with the current size on every round, as a handler may add or remove children.
void TWinControl::Broadcast(TMessage& message)
{
    for (size_t i = 0; i < FControls.size(); ++i) {
        FControls[i]->WndProc(message);
        if (message.Result != 0)
            return;
    }
}

// The children are noted beforehand, each with a guarded pointer to its widget. If one child's
// handler frees another, that widget is gone, its pointer reads null and the freed child is
// skipped. Each gets a message of its own, so one answer does not stop the rest.
void TWinControl::PerformOnWindowedChildren(const TMessage& message)
{
    std::vector<QPointer<QWidget>> alive;
    std::vector<TWinControl*> children;
    for (TControl* control : FControls)
        if (auto* window = dynamic_cast<TWinControl*>(control); window && window->FWidget) {
            children.push_back(window);
            alive.emplace_back(window->FWidget.get());
        }
    for (size_t i = 0; i < children.size(); ++i)
        if (alive[i])
            children[i]->Perform(message.Msg, message.WParam, message.LParam);
}

void TWinControl::NotifyControls(uint32_t msg)
{
    TMessage message{msg, 0, 0, 0};
    Broadcast(message);
}

// Puts the control on top of the others and at the end of the tab order, then gives it what
// depends on a parent: widget, anchor base, inherited colour, font and hint settings, canvases and
// layout. CM_CONTROLLISTCHANGE comes last, with 1, once the child is fully in place.
void TWinControl::InsertControl(TControl* control)
{
    FControls.push_back(control);
    control->FParent = this;
    auto* window = dynamic_cast<TWinControl*>(control);
    if (window) {
        FTabList.push_back(window);
        // The child gets a widget now if this window has one; otherwise CreateWnd makes it
        // together with this window's.
        if (FWidget)
            window->HandleNeeded();
        window->ApplyWindowFlags();
        window->UpdateWidgetGeometry();
        window->UpdateControlState();
    }
    control->FAnchorBounds = control->GetBoundsRect();
    control->FAnchorParentSize = {GetClientWidth(), GetClientHeight()};
    // These ask the child to take the parent's values; the handlers ignore a message whose Parent
    // flag is off.
    control->Perform(CM_PARENTCOLORCHANGED);
    control->Perform(CM_PARENTFONTCHANGED);
    control->Perform(CM_PARENTSHOWHINTCHANGED);
    control->Perform(CM_PARENTCTL3DCHANGED);
    control->RebindCanvases();
    if (control->FAlign != alNone)
        AlignControl(control);
    ControlsChanged();
    control->Invalidate();
    Perform(CM_CONTROLLISTCHANGE, PointerToParam(control), 1);
}

// CM_CONTROLLISTCHANGE goes out first, with 0, while the child is still in the list. The focus is
// taken away before the link to the parent is cut, and the area is marked for repainting while the
// child's bounds still count in this window.
void TWinControl::RemoveControl(TControl* control)
{
    Perform(CM_CONTROLLISTCHANGE, PointerToParam(control), 0);
    if (FMouseControl == control)
        FMouseControl = nullptr;
    if (TForm* form = GetParentForm(this))
        form->DefocusControl(control, true);
    InvalidateRect(control->GetBoundsRect());
    std::erase(FControls, control);
    control->FParent = nullptr;
    // A window leaving keeps no view of this one's buffer.
    if (auto* window = dynamic_cast<TWinControl*>(control); window && window->FBufferShared)
        window->SettleBuffer(true);
    // A window being freed is no longer a TWinControl here (its own
    // destructor already ran), yet it must leave the tab list all the same.
    std::erase_if(FTabList, [control](const TWinControl* window) { return window == control; });
    // Null for a window whose destructor is running; a live one becomes a detached widget, hidden
    // unless it is a top-level window.
    if (auto* window = dynamic_cast<TWinControl*>(control)) {
        window->ApplyWindowFlags();
        window->UpdateControlState();
    }
    control->RebindCanvases();
    if (control->FAlign != alNone)
        Realign();
    ControlsChanged();
}

void TWinControl::DisableAlign()
{
    ++FAlignLevel;
}

// Calls nest with DisableAlign: the last one lays out, and only if AlignControl was asked for a
// layout in between. A call too many is ignored.
void TWinControl::EnableAlign()
{
    if (FAlignLevel > 0)
        --FAlignLevel;
    if (FAlignLevel == 0 && FAlignNeeded)
        Realign();
}

void TWinControl::Realign()
{
    AlignControl(nullptr);
}

// The window grows or shrinks where it stands: ChangeScale scales Left and Top too, so the old
// place is set again afterwards. A factor of zero or below is ignored.
void TWinControl::ScaleBy(int32_t M, int32_t D)
{
    if (M <= 0 || D <= 0)
        return;
    const TPoint place{GetLeft(), GetTop()};
    ChangeScale(M, D);
    SetBounds(place.X, place.Y, GetWidth(), GetHeight());
}

void TWinControl::ChangeScale(int32_t M, int32_t D)
{
    // The children take their scaled places against the scaled client area
    // in one layout at the end, not against each step on the way.
    DisableAlign();
    // EnableAlign must run on an exception too, or the count would stay up and this window would
    // stop laying out its children.
    try {
        TControl::ChangeScale(M, D);
        for (TControl* child : std::vector<TControl*>(FControls))
            child->ChangeScale(M, D);
    } catch (...) {
        EnableAlign();
        throw;
    }
    EnableAlign();
}

// Runs one layout, with control as the child that asked (null for none). Children moved by the
// layout call back into this method and stop at FAligning. While alignment is disabled the request
// is remembered for EnableAlign. The flag is cleared on an exception as well, or later layouts
// would be refused.
void TWinControl::AlignControl(TControl* control)
{
    if (FAligning)
        return;
    if (AlignDisabled()) {
        FAlignNeeded = true;
        return;
    }
    FAlignNeeded = false;
    FAligning = true;
    try {
        TRect rect = GetClientRect();
        // The override point for containers with a frame or tabs: what it takes off the rectangle,
        // the aligned children do not cover.
        AdjustClientRect(rect);
        AlignControls(control, rect);
    } catch (...) {
        FAligning = false;
        throw;
    }
    FAligning = false;
}

void TWinControl::AdjustClientRect(TRect& /*rect*/) {}

void TWinControl::ControlsChanged() {}

// Anchored children move first, by the change of the client size; then the aligned ones take their
// strips off the rectangle. The first layout has no former size, so both sizes are equal and the
// anchors stay still.
void TWinControl::AlignControls(TControl* control, TRect& rect)
{
    const TSize clientSize{GetClientWidth(), GetClientHeight()};
    const TSize oldSize = FLastClientSize == TSize{} ? clientSize : FLastClientSize;
    FLastClientSize = clientSize;
    for (TControl* c : std::vector<TControl*>(FControls))
        if (c->FAlign == alNone && c->FAnchors != TAnchors{akLeft, akTop})
            c->ApplyAnchors(oldSize, clientSize);

    // Whether a goes before b in the stacking of an alignment: the order on
    // screen decides, a tie puts the later one after for the top and left
    // and before for the bottom and right.
    auto before = [](const TControl* a, const TControl* b, TAlign align) {
        switch (align) {
        case alTop:
            return a->FTop < b->FTop;
        case alBottom:
            return a->FTop + a->FHeight >= b->FTop + b->FHeight;
        case alLeft:
            return a->FLeft < b->FLeft;
        case alRight:
            return a->FLeft + a->FWidth >= b->FLeft + b->FWidth;
        default:
            return false;
        }
    };
    // The order of the groups decides the corners. In a client area of 200 x 100, a top control 20
    // high takes the full width, a left one 50 wide gets the height of 80 below it, and a client
    // control fills 150 x 80 at (50, 20). alClient takes nothing off, so several of them lie over
    // one another.
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
        // The control that asked for the alignment keeps its place against
        // the others.
        std::vector<TControl*> list;
        if (control && control->FAlign == align && control->FVisible)
            list.push_back(control);
        for (TControl* c : FControls) {
            if (c == control || c->FAlign != align || !c->FVisible)
                continue;
            auto it = list.begin();
            while (it != list.end() && !before(c, *it, align))
                ++it;
            list.insert(it, c);
        }
        for (TControl* c : list) {
            switch (align) {
            case alTop:
                c->SetBounds(rect.Left, rect.Top, rect.Width(), c->FHeight);
                // Reads the height after SetBounds, as in the cases below: the constraints may
                // have changed it, and the next control must start where this one really ends.
                rect.Top += c->FHeight;
                break;
            case alBottom:
                c->SetBounds(rect.Left, rect.Bottom - c->FHeight, rect.Width(), c->FHeight);
                rect.Bottom -= c->FHeight;
                break;
            case alLeft:
                c->SetBounds(rect.Left, rect.Top, c->FWidth, rect.Height());
                rect.Left += c->FWidth;
                break;
            case alRight:
                c->SetBounds(rect.Right - c->FWidth, rect.Top, c->FWidth, rect.Height());
                rect.Right -= c->FWidth;
                break;
            default:
                c->SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
                break;
            }
        }
    }
}

// The place among the parent's windowed children, counted from 0; -1 without a parent. It is
// looked up at each call, so a change of the list shows at once.
int32_t TWinControl::GetTabOrder() const
{
    if (!FParent)
        return -1;
    const auto& list = FParent->FTabList;
    return static_cast<int32_t>(std::find(list.begin(), list.end(), this) - list.begin());
}

// The control leaves the list before the index is limited and used, so the value is its final
// place: in A, B, C, giving A the order 1 leaves B, C and then makes B, A, C. Values outside the
// list go to its ends.
void TWinControl::SetTabOrder(int32_t value)
{
    if (!FParent)
        return;
    auto& list = FParent->FTabList;
    std::erase(list, this);
    const auto index = static_cast<size_t>(std::clamp<int32_t>(value, 0, static_cast<int32_t>(list.size())));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), this);
}

void TWinControl::SetTabStop(bool value)
{
    FTabStop = value;
}

void TWinControl::SetCtl3D(bool value)
{
    FParentCtl3D = false;
    Change(FCtl3D, value, CM_CTL3DCHANGED);
}

void TWinControl::SetParentCtl3D(bool value)
{
    FollowParent(FParentCtl3D, value, CM_PARENTCTL3DCHANGED);
}

void TWinControl::ShowControl(TControl* /*control*/)
{
    if (FParent)
        FParent->ShowControl(this);
}

// Walks up to the top-level window: one hidden or disabled control on the way rules the focus out,
// and the window itself must be showing. A chain that ends without a top-level window cannot take
// the focus.
bool TWinControl::CanFocus() const
{
    for (const TWinControl* c = this; c; c = c->FParent) {
        if (!c->FVisible || !c->FEnabled)
            return false;
        if (c->IsTopLevel())
            return c->Showing();
    }
    return false;
}

// A control inside a form leaves it to the form. The form itself, or a window without one, takes
// the widget's focus directly, with csFocusing set just for that call, and throws when it cannot
// be focused.
void TWinControl::SetFocus()
{
    if (TForm* form = GetParentForm(this); form && form != this) {
        form->FocusControl(this);
        return;
    }
    if (!CanFocus())
        throw EInvalidOperation(QStringLiteral(
            "TWinControl.SetFocus: não é possível focar uma janela desabilitada ou invisível"));
    FControlState.Include(csFocusing);
    Widget()->setFocus(Qt::OtherFocusReason);
    FControlState.Exclude(csFocusing);
}

bool TWinControl::Focused() const
{
    return FWidget && FWidget->hasFocus();
}

// Lists the windowed controls depth first: each one is followed by its own children before its
// next sibling, which is the order the Tab key walks them in.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const
{
    for (TWinControl* c : FTabList) {
        list.push_back(c);
        c->GetTabOrderList(list);
    }
}

// Searches the whole tree below this window, wrapping round once. The filters leave out current
// itself, controls that cannot take the focus and, as asked, those that are no tab stop or no
// direct child. Null means that nothing fits.
TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) const
{
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty())
        return nullptr;
    const auto count = static_cast<int32_t>(list.size());
    auto found = std::find(list.begin(), list.end(), current);
    // An unknown or null current starts one step before the end to be tried first. With 3
    // controls, going forward starts at 2, and the first one tried is (2 + 1) % 3 = 0; going back
    // starts at 0 and tries (0 + 2) % 3 = 2.
    int32_t start =
        found == list.end() ? (goForward ? count - 1 : 0) : static_cast<int32_t>(found - list.begin());
    int32_t i = start;
    do {
        i = goForward ? (i + 1) % count : (i + count - 1) % count;
        TWinControl* c = list[static_cast<size_t>(i)];
        if (c != current && c->CanFocus() && (!checkTabStop || c->FTabStop) &&
            (!checkParent || c->FParent == this))
            return c;
    } while (i != start);
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop)
{
    if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, false))
        next->SetFocus();
}

void TWinControl::SelectFirst()
{
    if (TWinControl* first = FindNextControl(nullptr, true, true, false))
        first->SetFocus();
}

// Makes the widget at the first request. The parent goes first, and its CreateWnd makes the
// widgets of its children too, so this one may exist by then; that is why FWidget is tested again.
QWidget* TWinControl::Widget() const
{
    if (!FWidget) {
        auto* self = const_cast<TWinControl*>(this);
        if (FParent)
            FParent->HandleNeeded();
        if (!FWidget)
            self->CreateWnd();
    }
    return FWidget.get();
}

void TWinControl::TouchChanged()
{
    if (FWidget)
        GrabGestures(*FWidget, GetTouch()->GetInteractiveGestures());
}

std::unique_ptr<QWidget> TWinControl::CreateWidget()
{
    return std::make_unique<TControlWidget>(this);
}

void TWinControl::CreateParams(TCreateParams& /*params*/) {}

// Builds the widget in steps that need each other: the parent and flags before the geometry, the
// margins before the children, whose places count from the client area, and showing last. Children
// that already have a widget are passed over.
void TWinControl::CreateWnd()
{
    FWidget = CreateWidget();
    FBridge = std::make_unique<TWidgetBridge>(this, FWidget.get());
    // Qt must not move the focus by clicks or Tab on its own; setFocus works regardless of this
    // policy, and SetFocus relies on that.
    FWidget->setFocusPolicy(Qt::NoFocus);
    // Without tracking Qt reports moves only while a button is down, and the enter and leave
    // messages, hints and cursors need the others too.
    FWidget->setMouseTracking(true);
    if (FParent)
        FWidget->setParent(FParent->FWidget.get(), Qt::Widget);
    ApplyWindowFlags();
    UpdateWidgetGeometry();
    FWidget->setEnabled(FEnabled);
    if (FTouch)
        GrabGestures(*FWidget, FTouch->GetInteractiveGestures());
    ApplyCursor(this);
    RecalcNCArea();
    for (TWinControl* child : FTabList)
        if (!child->FWidget)
            child->CreateWnd();
    UpdateControlState();
}

// The children go first: a QWidget deletes its child widgets, and the children would be left
// holding pointers to widgets already deleted. The controls themselves stay, and Widget makes new
// ones when asked.
void TWinControl::DestroyHandle()
{
    if (!FWidget)
        return;
    for (TWinControl* child : FTabList)
        child->DestroyHandle();
    FBridge.reset();
    FWidget.reset();
}

// The widget itself stays; its flags, place and visibility are taken again from CreateParams and
// the control's state.
void TWinControl::RecreateWnd()
{
    ApplyWindowFlags();
    UpdateWidgetGeometry();
    UpdateControlState();
}

// A control without a parent is a window of its own unless its parameters say WS_CHILD.
// CreateParams runs at each call, and this is called often, so an override should just fill in the
// parameters.
bool TWinControl::IsTopLevel() const
{
    if (FParent)
        return false;
    TCreateParams params;
    const_cast<TWinControl*>(this)->CreateParams(params);
    return (params.Style & WS_CHILD) == 0;
}

// windowHandle answers null until the native window exists, and asking for winId creates it; hence
// the calls whose results are not used. A null owner removes the link.
void TWinControl::SetWindowOwner(TWinControl* owner)
{
    QWidget* widget = Widget();
    widget->winId();
    QWindow* ownerWindow = nullptr;
    if (owner) {
        owner->Widget()->winId();
        ownerWindow = owner->Widget()->windowHandle();
    }
    if (widget->windowHandle())
        widget->windowHandle()->setTransientParent(ownerWindow);
}

// The region is kept on every platform, but the mask is left out on the offscreen one. A null or
// empty region makes the window whole again. The mask is the union of the region's rectangles; a
// masked child also stops sharing its parent's pixels, as CoversParent tells.
void TWinControl::SetWindowRegion(const TRegion* region)
{
    QWidget* widget = Widget();
    const bool applied = QGuiApplication::platformName() != QLatin1String("offscreen");
    if (!region || region->IsEmpty()) {
        FWindowRegion.reset();
        if (applied)
            widget->clearMask();
        return;
    }
    FWindowRegion = std::make_unique<TRegion>(*region);
    if (!applied)
        return;
    QRegion mask;
    for (const TRect& r : region->Rects())
        mask += QRect(r.Left, r.Top, r.Width(), r.Height());
    widget->setMask(mask);
}

// Takes 0 (clear) to 255 (solid), limiting other values, and turns it into Qt's 0.0 to 1.0: 51
// gives 0.2. Without a compositing manager nothing is changed and the answer is false.
bool TWinControl::SetWindowAlpha(int32_t alpha)
{
    if (!CompositingManagerRunning())
        return false;
    Widget()->setWindowOpacity(std::clamp(alpha, 0, 255) / 255.0);
    return true;
}

bool CompositingManagerRunning()
{
    // A compositing manager owns the selection _NET_WM_CM_S0.
    return SelectionOwned("_NET_WM_CM_S0");
}

// Brings the widget's parent and window flags in line with the control. A child just hangs under
// its parent's widget. A control that is neither a child nor a window, WS_CHILD without a parent,
// becomes a detached widget that UpdateControlState keeps hidden.
void TWinControl::ApplyWindowFlags()
{
    if (!FWidget)
        return;
    if (FParent) {
        if (FWidget->parentWidget() != FParent->FWidget.get())
            FWidget->setParent(FParent->FWidget.get(), Qt::Widget);
        return;
    }
    TCreateParams params;
    CreateParams(params);
    if (params.Style & WS_CHILD) {
        FWidget->setParent(nullptr, Qt::Widget);
        return;
    }
    Qt::WindowFlags flags;
    if (params.Style & WS_CAPTION) {
        flags = (params.ExStyle & WS_EX_TOOLWINDOW)      ? Qt::Tool
                : (params.ExStyle & WS_EX_DLGMODALFRAME) ? Qt::Dialog
                                                         : Qt::Window;
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (params.Style & WS_SYSMENU)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (params.Style & WS_MINIMIZEBOX)
            flags |= Qt::WindowMinimizeButtonHint;
        if (params.Style & WS_MAXIMIZEBOX)
            flags |= Qt::WindowMaximizeButtonHint;
        if (params.ExStyle & WS_EX_CONTEXTHELP)
            flags |= Qt::WindowContextHelpButtonHint;
    } else {
        flags = ((params.ExStyle & WS_EX_TOOLWINDOW) ? Qt::Tool : Qt::Window) | Qt::FramelessWindowHint;
    }
    if (params.ExStyle & WS_EX_TOPMOST)
        flags |= Qt::WindowStaysOnTopHint;
    const bool noActivate = (params.ExStyle & WS_EX_NOACTIVATE) != 0;
    if (noActivate)
        flags |= Qt::WindowDoesNotAcceptFocus;
    // The offscreen platform activates every window it shows except a
    // tooltip: a bare popup that must not take the activation is one there.
    if (noActivate && !(params.Style & WS_CAPTION) && QGuiApplication::platformName() == QLatin1String("offscreen"))
        flags = (flags & ~Qt::WindowType_Mask) | Qt::ToolTip;
    if (params.ExStyle & WS_EX_TRANSPARENT)
        flags |= Qt::WindowTransparentForInput;
    FWidget->setAttribute(Qt::WA_ShowWithoutActivating, noActivate);
    // setParent hides the widget, so it is called only when the parent or the flags really change;
    // showing it again is left to UpdateControlState.
    if (FWidget->parentWidget() || FWidget->windowFlags() != flags)
        FWidget->setParent(nullptr, flags);
    // A window with a caption but no sizing frame keeps its size; UpdateWidgetGeometry turns this
    // into a fixed widget size.
    FFixedSize = (params.Style & WS_CAPTION) && !(params.Style & WS_THICKFRAME);
    FWidget->setWindowTitle(GetText());
}

// The size of the widget. A top-level control's bounds include the frame the window system draws,
// which is not part of the widget: 400 wide with 4 on both sides leaves 392.
TSize TWinControl::WindowSize() const
{
    if (!IsTopLevel())
        return {GetWidth(), GetHeight()};
    return {std::max(GetWidth() - FFrameMargins.Left - FFrameMargins.Right, 0),
            std::max(GetHeight() - FFrameMargins.Top - FFrameMargins.Bottom, 0)};
}

// Copies the control's bounds to its widget. FSettingGeometry is set meanwhile, so
// WindowGeometryChanged does not take the events this causes for a move by the user.
void TWinControl::UpdateWidgetGeometry()
{
    if (!FWidget)
        return;
    FSettingGeometry = true;
    const TSize size = WindowSize();
    if (IsTopLevel()) {
        const QRect asked = FFrameMargins == TRect{}
                                ? QRect(GetLeft(), GetTop(), size.cx, size.cy)
                                : QRect(GetLeft() + FFrameMargins.Left, GetTop() + FFrameMargins.Top, size.cx, size.cy);
        if (asked != FWidget->geometry())
            NoteGeometryRequest(*FWidget);
        if (FFixedSize)
            FWidget->setFixedSize(size.cx, size.cy);
        else {
            // A window that once had a fixed size still has it as its limits; they must go before
            // the new size can take effect.
            FWidget->setMinimumSize(0, 0);
            FWidget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        // Until the window is framed Qt asks for the frame's place; once the
        // frame is known the client area goes inside it.
        if (FFrameMargins == TRect{}) {
            FWidget->move(GetLeft(), GetTop());
            FWidget->resize(size.cx, size.cy);
        } else {
            FWidget->setGeometry(asked);
        }
    } else {
        // Bounds count from the parent's client area, widgets from its outer corner, so the
        // parent's margins are added.
        const TPoint offset = FParent ? FParent->FNCMargins.TopLeft() : TPoint{};
        FWidget->setGeometry(GetLeft() + offset.X, GetTop() + offset.Y, size.cx, size.cy);
    }
    FSettingGeometry = false;
    // A view of the parent's buffer moves with the window at once, so no
    // drawing lands where the window was.
    if (FBufferShared)
        SettleBuffer(false);
}

// Shows or hides the widget to match Visible. Without a widget, a visible top-level window gets
// one made now, and CreateWnd comes back here to show it; a child waits for its parent. The frame
// is looked for just before the first showing.
void TWinControl::UpdateControlState()
{
    const bool topLevel = IsTopLevel();
    if (!FWidget) {
        if (topLevel && GetVisible())
            HandleNeeded();
    } else {
        const bool shown = GetVisible() && (topLevel || FParent);
        if (shown && topLevel && !FWidget->isVisible() && FFrameMargins == TRect{})
            FrameBeforeShowing();
        FWidget->setVisible(shown);
        if (FBufferShared)
            SettleBuffer(false);
    }
    UpdateShowing();
}

// Sends CM_SHOWINGCHANGED when the control's real visibility, which depends on its parents too,
// differs from what was last told. An unchanged window stops the walk down, which keeps the calls
// cheap. A capture taken while hidden gets its mouse grab now.
void TWinControl::UpdateShowing()
{
    const bool showing = Showing();
    if (showing == FShowing)
        return;
    FShowing = showing;
    if (showing && CaptureControl == this)
        UpdateMouseGrab();
    // A window on its way out tells no one.
    if (!GetComponentState().Contains(csDestroying))
        Perform(CM_SHOWINGCHANGED);
    for (TWinControl* child : FTabList)
        child->UpdateShowing();
}

namespace {

// What the window system's frame adds around a top-level window's client
// area, on each side. Qt learns an X window manager's extents at a moment of
// its own and keeps what it found then, so they are read from the window.
// Until the window system tells of any frame, the one expected stands.
TRect FrameMarginsOf(const QWidget& window, const TRect& expected)
{
    // The window system's own answer comes first. Failing that, the margins are the distances
    // between Qt's outer and inner rectangles: a frame starting at 100 around a client area
    // starting at 104 gives 4.
    if (const std::optional<TRect> extents = AnnouncedFrameExtents(window))
        return *extents;
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    const TRect margins{inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                        frame.bottom() - inner.bottom()};
    return margins == TRect{} ? expected : margins;
}

} // namespace

// Takes a move or resize done from outside, by the user or the window manager, back into the
// control's bounds. Changes that UpdateWidgetGeometry caused are skipped, or the two would answer
// each other.
void TWinControl::WindowGeometryChanged()
{
    if (FSettingGeometry || !FWidget || !IsTopLevel())
        return;
    const TRect margins = FrameMarginsOf(*FWidget, FFrameMargins);
    // While the window is still being framed Qt may tell of a frame smaller
    // than the window itself, which no frame is: nothing to learn from it.
    if (margins.Left < 0 || margins.Top < 0 || margins.Right < 0 || margins.Bottom < 0)
        return;
    const bool framedNow = FFrameMargins == TRect{} && margins != TRect{};
    FFrameMargins = margins;
    const QRect inner = FWidget->geometry();
    // The window manager has just put its frame around the window, whose
    // client area until then stood where the frame was asked to be: the
    // frame, title bar included, takes the place asked for, and the client
    // area, its size kept, moves inside it.
    if (framedNow && FWidget->windowState() == Qt::WindowNoState) {
        SetBounds(GetLeft(), GetTop(), inner.width() + margins.Left + margins.Right,
                  inner.height() + margins.Top + margins.Bottom);
        ResizeBuffer();
        return;
    }
    // The widget is already there, so the flag keeps SetBounds from moving it again. A client area
    // at (100, 130) of 300 x 200 with margins of 4, 30, 4 and 4 gives bounds at (96, 100) of 308 x
    // 234.
    FSettingGeometry = true;
    SetBounds(inner.left() - margins.Left, inner.top() - margins.Top, inner.width() + margins.Left + margins.Right,
              inner.height() + margins.Top + margins.Bottom);
    FSettingGeometry = false;
    ResizeBuffer();
}

// Takes the frame expected from the window system before the window shows for the first time. If
// none is known, WindowGeometryChanged learns the frame later.
void TWinControl::FrameBeforeShowing()
{
    const std::optional<TRect> extents = ExpectedFrameExtents(*FWidget);
    if (!extents || *extents == TRect{})
        return;
    FFrameMargins = *extents;
    // Bounds that are the frame's keep it, the client area inside; others
    // asked before the frame was known keep the client area's size, and the
    // frame goes around it. Either way the window is mapped at its final
    // size, so the window manager frames it once and no resize follows.
    if (std::exchange(FFrameAsked, false)) {
        UpdateWidgetGeometry();
        return;
    }
    SetBounds(GetLeft(), GetTop(), GetWidth() + extents->Left + extents->Right,
              GetHeight() + extents->Top + extents->Bottom);
}

// Notes that the rectangle already includes the frame, which matters only while the frame is still
// unknown. FrameBeforeShowing uses the note once and clears it.
void TWinControl::SetFrameBoundsRect(const TRect& rect)
{
    FFrameAsked = IsTopLevel() && FFrameMargins == TRect{};
    SetBoundsRect(rect);
}

// The widget follows, unless it was the widget's own move that brought the new bounds. The margins
// are worked out again when the size changes, as a WM_NCCALCSIZE handler gets the size. The
// canvases come last, when the buffer's place is settled.
void TWinControl::BoundsChanged(const TRect& oldBounds)
{
    if (!FSettingGeometry)
        UpdateWidgetGeometry();
    if (oldBounds.Width() != GetWidth() || oldBounds.Height() != GetHeight())
        RecalcNCArea();
    RebindCanvases();
}

// Asks WM_NCCALCSIZE how much of the window is client area. A handler that turns (0, 0, 200, 100)
// into (2, 2, 198, 98) gives margins of 2 on each side. Only a real change goes on to move the
// child widgets, renew the buffer, rebind the canvases and lay out again.
void TWinControl::RecalcNCArea()
{
    const TSize size = WindowSize();
    TRect rect{0, 0, size.cx, size.cy};
    Perform(WM_NCCALCSIZE, 0, PointerToParam(&rect));
    const TRect margins{std::max(rect.Left, 0), std::max(rect.Top, 0), std::max(size.cx - rect.Right, 0),
                        std::max(size.cy - rect.Bottom, 0)};
    if (margins == FNCMargins)
        return;
    FNCMargins = margins;
    for (TWinControl* child : FTabList)
        child->UpdateWidgetGeometry();
    ResizeBuffer();
    Invalidate();
    RebindCanvases();
    for (TControl* c : FControls)
        c->RebindCanvases();
    Realign();
}

TRect TWinControl::GetClientRect() const
{
    const TSize size = WindowSize();
    return {0, 0, std::max(size.cx - FNCMargins.Left - FNCMargins.Right, 0),
            std::max(size.cy - FNCMargins.Top - FNCMargins.Bottom, 0)};
}

// A visible window asks Qt, which knows where it really is on the screen. A hidden one has its
// place worked out from the bounds, the frame and the margins.
TPoint TWinControl::GetClientOrigin() const
{
    if (FWidget && FWidget->isVisible()) {
        const QPoint p = FWidget->mapToGlobal(QPoint(FNCMargins.Left, FNCMargins.Top));
        return {p.x(), p.y()};
    }
    if (IsTopLevel())
        return {GetLeft() + FFrameMargins.Left + FNCMargins.Left,
                GetTop() + FFrameMargins.Top + FNCMargins.Top};
    const TPoint origin = TControl::GetClientOrigin();
    return {origin.X + FNCMargins.Left, origin.Y + FNCMargins.Top};
}

// Unlike the base method this counts a top-level window by its widget, so it is false between
// setting Visible and the widget's appearing.
bool TWinControl::Showing() const
{
    if (!GetVisible())
        return false;
    if (IsTopLevel())
        return FWidget && FWidget->isVisible();
    return FParent && FParent->Showing();
}

// The widget follows the new state, and when hiding, the form takes the focus off this control
// last. The base method has sent its messages and asked for the layout by then.
void TWinControl::SetVisible(bool value)
{
    if (value == GetVisible())
        return;
    TControl::SetVisible(value);
    UpdateControlState();
    if (!value)
        if (TForm* form = GetParentForm(this); form && form != this)
            form->DefocusControl(this, false);
}

void TWinControl::SetParentBackground(bool value)
{
    if (value == GetParentBackground())
        return;
    if (value)
        FControlStyle.Include(csParentBackground);
    else
        FControlStyle.Exclude(csParentBackground);
    Invalidate();
}

void TWinControl::SetEnabled(bool value)
{
    if (value == GetEnabled())
        return;
    if (FWidget)
        FWidget->setEnabled(value);
    TControl::SetEnabled(value);
    if (!value)
        if (TForm* form = GetParentForm(this); form && form != this)
            form->DefocusControl(this, false);
}

// Tells whether this widget hides everything under it in its parent: a direct child, not hidden,
// declared opaque to Qt and without a mask. This is the condition for sharing the parent's pixels.
bool TWinControl::CoversParent() const
{
    return FWidget && FParent && FWidget->parentWidget() == FParent->FWidget.get() && !FWidget->isHidden() &&
           FWidget->testAttribute(Qt::WA_OpaquePaintEvent) && FWidget->mask().isEmpty();
}

// Brings the buffer up to date with the window. The parent goes first when its pixels are shared,
// because a view points into its image and a new image there makes the view useless.
void TWinControl::ResizeBuffer()
{
    if (FParent && (FBufferShared || CoversParent()))
        FParent->ResizeBuffer();
    SettleBuffer(false);
}

namespace {

// Both images are the same pixels in the same layout.
bool SamePixels(const QImage& a, const QImage& b)
{
    return a.constBits() == b.constBits() && a.size() == b.size() && a.bytesPerLine() == b.bytesPerLine();
}

// Copies the pixels fresh and old have in common, from their top-left corners.
void KeepPixels(QImage& fresh, const QImage& old)
{
    // Goes row by row, as the two images may have different row lengths, and stops at the shorter
    // of both measures so it neither reads nor writes past an image.
    for (int32_t y = 0; y < std::min(fresh.height(), old.height()); ++y)
        std::memcpy(fresh.scanLine(y), old.constScanLine(y), std::min(fresh.bytesPerLine(), old.bytesPerLine()));
}

} // namespace

// Decides which pixels this window draws on: a view of its part of the parent's buffer if it may
// share, otherwise an image of its own. lost says that the old picture no longer counts, which
// takes a buffer anew even if it looks the same. If the right buffer is already there, nothing
// happens.
void TWinControl::SettleBuffer(bool lost)
{
    QImage view;
    QPoint at;
    const bool share = ViewOfParent(view, at);
    if (share) {
        if (FBufferShared && SamePixels(view, FBuffer) && !lost)
            return;
    } else {
        const QSize wanted = OwnBufferSize();
        if (!FBufferShared && FBuffer.size() == wanted && !lost)
            return;
        view = QImage(wanted, QImage::Format_RGB32);
    }
    // A paint under way keeps its buffer; the change shows in the next one.
    if (!FBuffer.isNull() && PaintingInBuffer())
        return;
    TakeBuffer(std::move(view), at, share, lost);
}

bool TWinControl::ViewOfParent(QImage& view, QPoint& at)
{
    // An opaque child window draws straight into its part of its parent's
    // buffer: Qt never shows what lies under it. One its parent cuts keeps a
    // picture of its own, whole as it draws itself (a grab shows all of it).
    if (!CoversParent())
        return false;
    const QRect place = FWidget->geometry();
    QImage& whole = FParent->FBuffer;
    // A child reaching over the edge of the parent's image cannot have a view, since its rows
    // would run outside the parent's pixels.
    if (place.isEmpty() || !whole.rect().contains(place))
        return false;
    at = FParent->FBufferPlace + place.topLeft();
    // The view starts at row y, column x, with 4 bytes per pixel: place (10, 5) in an image with
    // 800 bytes per line starts at byte 5 * 800 + 10 * 4 = 4040. It uses the parent's row length
    // and owns no memory, so it is good only while the parent keeps that image.
    view = QImage(whole.bits() + place.y() * whole.bytesPerLine() + place.x() * 4, place.width(), place.height(),
                  whole.bytesPerLine(), QImage::Format_RGB32);
    return true;
}

// At least one pixel each way, because a painter cannot work on an empty image.
QSize TWinControl::OwnBufferSize() const
{
    const bool topLevel = IsTopLevel();
    const QSize size = FWidget && topLevel ? FWidget->size() : QSize(WindowSize().cx, WindowSize().cy);
    // A child window that does not show (no window yet, or on a hidden
    // page) keeps no picture: showing it repaints it.
    const bool dormant = !topLevel && (!FWidget || !FWidget->isVisibleTo(FWidget->window()));
    return dormant ? QSize(1, 1) : QSize(std::max(size.width(), 1), std::max(size.height(), 1));
}

// Puts the new buffer in place and sees to everything that pointed at the old one. A fresh buffer
// starts in the control's colour and is marked for a full repaint; then the canvases of this
// window and its graphic children are bound again, and the sharing children follow.
void TWinControl::TakeBuffer(QImage view, QPoint at, bool share, bool lost)
{
    const bool wasShared = FBufferShared;
    // True when a view is renewed at the same place and size and only the parent's image has moved
    // in memory. Its pixels are still right, so it is neither filled nor painted again.
    const bool kept = share && wasShared && !lost && at == FBufferPlace && view.size() == FBuffer.size();
    if (wasShared && !kept)
        GiveBackView();
    if (!kept) {
        const TColor rgb = ColorToRGB(GetColor());
        view.fill(QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
    }
    // Views of the old picture keep their pixels where they stay.
    if (!share && !wasShared && !FBuffer.isNull())
        KeepPixels(view, FBuffer);
    FBuffer = std::move(view);
    FBufferPlace = at;
    FBufferShared = share;
    if (!kept) {
        FInvalidNoErase = false;
        FInvalid = GetClientRect();
        FNCInvalid = true;
    }
    RebindBufferCanvases();
    SettleChildBuffers(share != wasShared || lost);
}

// FBufferPlace counts from the window that owns the image, not from the parent; taking the
// parent's own place off gives the area in the parent's coordinates.
void TWinControl::GiveBackView()
{
    // What this window held of its parent's picture goes back to the
    // windows under it.
    if (FParent)
        FParent->ReclaimArea(QRect(FBufferPlace - FParent->FBufferPlace, FBuffer.size()), this);
}

// The windowed children are left out here: they rebind when their own buffers are settled.
void TWinControl::RebindBufferCanvases()
{
    RebindCanvases();
    for (TControl* c : FControls)
        if (!dynamic_cast<TWinControl*>(c))
            c->RebindCanvases();
}

// Reaches the children that share now and those that could start to. The others have their own
// pixels and are not touched by what happens here.
void TWinControl::SettleChildBuffers(bool lost)
{
    for (TControl* c : FControls)
        if (auto* child = dynamic_cast<TWinControl*>(c); child && (child->FBufferShared || child->CoversParent()))
            child->SettleBuffer(lost);
}

// Marks an area, given in widget coordinates, for repainting in this window and in the sharing
// children below it. The window that is leaving is passed over. It only records the area; the
// caller sees to the update.
void TWinControl::ReclaimArea(const QRect& area, const TWinControl* leaving)
{
    const QRect client = area.translated(-FNCMargins.Left, -FNCMargins.Top);
    TRect part;
    // QRect counts its right and bottom pixels in, TRect does not, hence the added 1.
    if (IntersectRect(part, {client.left(), client.top(), client.right() + 1, client.bottom() + 1}, GetClientRect()))
        UnionRect(FInvalid, FInvalid, part);
    for (TControl* c : FControls)
        if (auto* child = dynamic_cast<TWinControl*>(c); child && child != leaving && child->SharesBuffer())
            if (const QRect under = area & child->FWidget->geometry(); !under.isEmpty())
                child->ReclaimArea(under.translated(-child->FWidget->pos()), nullptr);
}

// A paint in a sharing child uses this window's pixels as well, so it counts: replacing the image
// now would take it away under that child's painter.
bool TWinControl::PaintingInBuffer() const
{
    if (FPainting)
        return true;
    for (TControl* c : FControls)
        if (const auto* child = dynamic_cast<const TWinControl*>(c);
            child && child->FBufferShared && child->PaintingInBuffer())
            return true;
    return false;
}

// Cuts out of dc what other windows sharing the same pixels show: this window's children, and the
// windows stacked above it or above one of its ancestors. origin is dc's viewport origin, taken
// off because the widget places count from the window's corner.
void TWinControl::KeepOffSharers(TCanvas& dc, QPoint origin) const
{
    auto exclude = [&](const QRect& r) {
        const QRect at = r.translated(-origin);
        dc.ExcludeClipRect({at.left(), at.top(), at.right() + 1, at.bottom() + 1});
    };
    for (TControl* c : FControls)
        if (const auto* child = dynamic_cast<const TWinControl*>(c); child && child->SharesBuffer())
            exclude(child->FWidget->geometry());
    // Windows above this one or an ancestor; offset is where this window
    // lies in the level's parent.
    QPoint offset;
    // Climbs as long as the pixels are shared. Qt lists child widgets from the bottom up, so a
    // higher index lies above. With this window at (10, 10) and a sibling above it at (30, 10),
    // the area cut out starts at (20, 0).
    for (const TWinControl* w = this; w->SharesBuffer(); w = w->FParent) {
        offset += w->FWidget->pos();
        const QObjectList& stack = w->FParent->FWidget->children();
        const qsizetype level = stack.indexOf(w->FWidget.get());
        for (TControl* c : w->FParent->FControls)
            if (const auto* sibling = dynamic_cast<const TWinControl*>(c);
                sibling && sibling != w && sibling->SharesBuffer() && stack.indexOf(sibling->FWidget.get()) > level)
                exclude(sibling->FWidget->geometry().translated(-offset));
    }
}

// Settles the buffer first, so the image returned fits the present size. The origin is the client
// area's corner inside the buffer and the clip the client area itself, which keeps drawing off the
// margins.
QImage* TWinControl::PaintTarget(TPoint& origin, TRect& clip)
{
    ResizeBuffer();
    origin = FNCMargins.TopLeft();
    clip = Moved(GetClientRect(), origin);
    return &FBuffer;
}

// Draws on the whole window, margins included: unlike the control canvas it does not move the
// origin to the client area. The clip becomes the outer limit, so later clips cannot reach the
// windows sharing the pixels.
TWindowCanvas::TWindowCanvas(TWinControl* window) : TPainterCanvas(ScratchImage()), FWindow(window)
{
    FWindow->ResizeBuffer();
    SetImage(&FWindow->FBuffer);
    FWindow->KeepOffSharers(*this, {});
    ClipAsMetaRegion(*this);
}

// Lets go of the window's image first and then asks for an update, which brings what was drawn to
// the screen.
TWindowCanvas::~TWindowCanvas()
{
    SetImage(ScratchImage());
    if (FWindow->FWidget)
        FWindow->RequestUpdate();
}

void TWinControl::InvalidateRect(const TRect& rect)
{
    InvalidateRect(rect, true);
}

// Adds an area to what the next paint renews; the union is one rectangle, so two far corners mark
// everything between them.
void TWinControl::InvalidateRect(const TRect& rect, bool erase)
{
    // The background is spared only if every request since the last paint asked for that: a first
    // request without erase sets the flag, one with erase clears it, and a later one without erase
    // cannot set it again until the area has been painted.
    FInvalidNoErase = (FInvalid.IsEmpty() || FInvalidNoErase) && !erase;
    TRect part;
    if (!IntersectRect(part, rect, GetClientRect()))
        return;
    UnionRect(FInvalid, FInvalid, part);
    if (FWidget)
        RequestUpdate(Moved(part, FNCMargins.TopLeft()));
}

// Unlike InvalidateRect this also renews the margins, which are painted apart from the client
// area.
void TWinControl::Invalidate()
{
    FInvalidNoErase = false;
    FInvalid = GetClientRect();
    FNCInvalid = true;
    if (FWidget)
        RequestUpdate();
}

// Paints before returning, where RequestUpdate waits for the event loop. A hidden window keeps its
// invalid area until it shows.
void TWinControl::Update()
{
    if (!FWidget || !FWidget->isVisible())
        return;
    ++FUpdateRequests;
    FWidget->repaint();
}

void TWinControl::RequestUpdate()
{
    ++FUpdateRequests;
    FWidget->update();
}

void TWinControl::RequestUpdate(const TRect& widgetArea)
{
    ++FUpdateRequests;
    FWidget->update(widgetArea.Left, widgetArea.Top, widgetArea.Width(), widgetArea.Height());
}

// Brings the buffer up to date for the widget to show. The buffer and the children's shares are
// settled first, then the margins are painted, then the invalid client area, erased and drawn.
// When nothing is marked, the picture stands as it is.
void TWinControl::PaintBuffer()
{
    ResizeBuffer();
    // Child windows that moved, hid or showed since give back or take
    // their part of the buffer before this window paints around them.
    SettleChildBuffers(false);
    if (FNCInvalid) {
        FNCInvalid = false;
        if (FNCMargins != TRect{}) {
            TPainterCanvas dc(&FBuffer);
            KeepOffSharers(dc, {});
            ClipAsMetaRegion(dc);
            Perform(WM_NCPAINT, reinterpret_cast<uintptr_t>(static_cast<TCanvas*>(&dc)));
        }
    }
    // A paint that leads back here stops, and its area stays marked for the next one.
    if (FInvalid.IsEmpty() || FPainting)
        return;
    // The area is taken and cleared before painting, so what the handlers invalidate meanwhile is
    // kept for the next paint instead of being wiped out at the end.
    const TRect invalid = FInvalid;
    FInvalid = {};
    TPainterCanvas dc(&FBuffer);
    dc.SetViewportOrg(FNCMargins.TopLeft());
    KeepOffSharers(dc, {FNCMargins.Left, FNCMargins.Top});
    ClipAsMetaRegion(dc);
    dc.IntersectClipRect(invalid);
    const auto param = reinterpret_cast<uintptr_t>(static_cast<TCanvas*>(&dc));
    FPainting = true;
    try {
        if (!FControlStyle.Contains(csOpaque) && !FInvalidNoErase)
            Perform(WM_ERASEBKGND, param);
        Perform(WM_PAINT, param);
    } catch (...) {
        FPainting = false;
        throw;
    }
    FPainting = false;
}

// Draws the window and, if asked, its child windows on a canvas of the caller's, such as a picture
// of the form. csPaintCopy is set meanwhile so painting code can tell; it stays set afterwards if
// it was set before, as for a call nested in another. The canvas gets its state back on an
// exception too.
void TWinControl::PrintWindow(TCanvas& dc, intptr_t flags)
{
    if ((flags & PRF_CHECKVISIBLE) && !Showing())
        return;
    const bool copying = FControlState.Contains(csPaintCopy);
    FControlState.Include(csPaintCopy);
    const int32_t saved = dc.SaveDC();
    try {
        const auto param = reinterpret_cast<uintptr_t>(&dc);
        if (flags & PRF_NONCLIENT) {
            Perform(WM_NCPAINT, param);
            // From here on the origin is the client area's corner, which the places of the
            // children count from.
            dc.OffsetViewportOrg(FNCMargins.Left, FNCMargins.Top);
        }
        dc.IntersectClipRect(GetClientRect());
        if (flags & PRF_ERASEBKGND)
            Perform(WM_ERASEBKGND, param);
        if (flags & PRF_CLIENT)
            Perform(WM_PRINTCLIENT, param, flags);
        if (flags & PRF_CHILDREN)
            for (int32_t i = 0; i < GetControlCount(); ++i) {
                auto* child = dynamic_cast<TWinControl*>(GetControl(i));
                if (!child || !child->GetVisible())
                    continue;
                const int32_t childSaved = dc.SaveDC();
                dc.OffsetViewportOrg(child->GetLeft(), child->GetTop());
                // Each child prints itself the same way, its margins always included, and is drawn
                // in list order, so the upper ones cover the lower ones.
                child->Perform(WM_PRINT, param, flags | PRF_NONCLIENT);
                dc.RestoreDC(childSaved);
            }
    } catch (...) {
        dc.RestoreDC(saved);
        if (!copying)
            FControlState.Exclude(csPaintCopy);
        throw;
    }
    dc.RestoreDC(saved);
    if (!copying)
        FControlState.Exclude(csPaintCopy);
}

void TWinControl::PaintHandler(TCanvas& dc)
{
    PaintWindow(dc);
    PaintControls(dc, nullptr);
}

void TWinControl::PaintWindow(TCanvas& /*dc*/) {}

// Paints the visible children that have no window, from the bottom up; windowed children paint
// themselves. With first given, those before it are skipped. Each paints with its own corner as
// origin and cannot draw outside its bounds, and one wholly outside the clip is not asked.
void TWinControl::PaintControls(TCanvas& dc, TControl* first)
{
    auto it = first ? std::find(FControls.begin(), FControls.end(), first) : FControls.begin();
    for (; it != FControls.end(); ++it) {
        TControl* c = *it;
        if (!c->FVisible || dynamic_cast<TWinControl*>(c))
            continue;
        const int32_t saved = dc.SaveDC();
        dc.OffsetViewportOrg(c->FLeft, c->FTop);
        dc.IntersectClipRect(Rect(0, 0, c->FWidth, c->FHeight));
        if (dc.RectVisible(Rect(0, 0, c->FWidth, c->FHeight)))
            c->Perform(WM_PAINT, reinterpret_cast<uintptr_t>(&dc));
        dc.RestoreDC(saved);
    }
}

// Starts the timer with this id, or restarts it with the new interval if it is there already. Its
// ticks arrive as WM_TIMER with the id in WParam. Qt takes the interval as an int, so larger
// values are limited.
void TWinControl::SetTimer(uintptr_t id, uint32_t elapseMs)
{
    auto& timer = FTimers[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        QObject::connect(timer.get(), &QTimer::timeout,
                         [this, id] { TWidgetBridge::Guarded([&] { Perform(WM_TIMER, id); }, this); });
    }
    timer->start(static_cast<int>(std::min<uint32_t>(elapseMs, INT32_MAX)));
}

void TWinControl::KillTimer(uintptr_t id)
{
    // The timer object stays: KillTimer may run inside its own tick.
    if (auto it = FTimers.find(id); it != FTimers.end())
        it->second->stop();
}

void TWinControl::ApplyCursor(TControl* control)
{
    ApplyCursorShape(control->GetCursor());
}

void TWinControl::ApplyCursorShape(TCursor cursor)
{
    if (FWidget)
        FWidget->setCursor(QtCursor(cursor));
}

// Sends WM_SETCURSOR to control with this window noted as the one whose cursor is being chosen, so
// SetWindowCursor knows where to put the answer. The former window is restored afterwards, on an
// exception too, since a handler may ask in turn.
void TWinControl::AskCursor(TControl* control)
{
    TWinControl* const outer = CursorWindow;
    CursorWindow = this;
    try {
        control->Perform(WM_SETCURSOR, reinterpret_cast<uintptr_t>(this), MakeLParam(HTCLIENT, WM_MOUSEMOVE));
    } catch (...) {
        CursorWindow = outer;
        throw;
    }
    CursorWindow = outer;
}

// Stops the painting of one window, and answers false while another call holds it. Null lets go
// and repaints the whole window, since its changes in the meantime were not shown.
bool LockWindowUpdate(TWinControl* window)
{
    if (!window) {
        if (LockedWindow && LockedWindow->FWidget) {
            LockedWindow->FWidget->setUpdatesEnabled(true);
            LockedWindow->Invalidate();
        }
        LockedWindow = nullptr;
        return true;
    }
    if (LockedWindow)
        return false;
    LockedWindow = window;
    if (window->FWidget)
        window->FWidget->setUpdatesEnabled(false);
    return true;
}

TWinControl* GetLockedWindow()
{
    return LockedWindow;
}

// Works only inside AskCursor; at other times no window is being asked, and the call does nothing.
void SetWindowCursor(TCursor cursor)
{
    if (CursorWindow)
        CursorWindow->ApplyCursorShape(cursor);
}

// Notes the child under the pointer and tells the old one it was left before the new one is
// entered. The pointer is stored before the messages go out, so a handler that comes back here
// does not send them twice. The cursor then follows the new child, or this window if there is
// none.
void TWinControl::TrackMouseControl(TControl* control)
{
    if (control == FMouseControl)
        return;
    TControl* old = FMouseControl;
    FMouseControl = control;
    if (old)
        old->Perform(CM_MOUSELEAVE, 0, PointerToParam(old));
    if (control)
        control->Perform(CM_MOUSEENTER, 0, PointerToParam(control));
    ApplyCursor(FMouseControl ? FMouseControl : this);
}

// Mouse messages go through RouteMouse, which may hand them to a child instead; TControl::WndProc
// then runs for whichever control takes them.
void TWinControl::WndProc(TMessage& message)
{
    if (IsMouseMessage(message.Msg))
        RouteMouse(message);
    else
        TControl::WndProc(message);
}

// A child holding the capture gets the message wherever the pointer is; if this window holds it,
// no child does. Otherwise the child under the pointer is the target. Enter, leave and cursor
// changes rest while the capture is held.
void TWinControl::RouteMouse(TMessage& message)
{
    const TPoint point = LParamToPoint(message.LParam);
    TControl* target = nullptr;
    if (CaptureControl && CaptureControl->FParent == this)
        target = CaptureControl;
    else if (CaptureControl != this)
        target = ControlAtPos(point, false);
    if (message.Msg == WM_MOUSEMOVE && !CaptureControl) {
        TrackMouseControl(target);
        AskCursor(target ? target : this);
    }
    if (!target) {
        TControl::WndProc(message);
        return;
    }
    // The point is moved into the child's coordinates: (50, 40) for a child at (30, 10) arrives as
    // (20, 30).
    message.Result = target->Perform(message.Msg, message.WParam,
                                     PointToLParam({point.X - target->FLeft, point.Y - target->FTop}));
}

void TWinControl::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
        PaintHandler(*ParamToPointer<TCanvas>(message.WParam));
        return;
    case WM_PRINT:
        PrintWindow(*ParamToPointer<TCanvas>(message.WParam), message.LParam);
        return;
    case WM_ERASEBKGND: {
        auto* dc = ParamToPointer<TCanvas>(message.WParam);
        dc->FillSolidRect(GetClientRect(), ColorToRGB(GetColor()));
        message.Result = 1;
        return;
    }
    case WM_NCCALCSIZE:
        return;
    // Fills the margins in the control's colour and cuts out the client area, so its picture
    // survives. A window without margins is not asked, as PaintBuffer checks.
    case WM_NCPAINT: {
        auto* dc = ParamToPointer<TCanvas>(message.WParam);
        const TSize size = WindowSize();
        const int32_t saved = dc->SaveDC();
        dc->ExcludeClipRect(Moved(GetClientRect(), FNCMargins.TopLeft()));
        dc->FillSolidRect(Rect(0, 0, size.cx, size.cy), ColorToRGB(GetColor()));
        dc->RestoreDC(saved);
        return;
    }
    // The point is in screen coordinates: inside the client area answers HTCLIENT, inside the rest
    // of the window HTBORDER, and elsewhere HTNOWHERE.
    case WM_NCHITTEST: {
        const TPoint origin = GetClientOrigin();
        const TPoint p = LParamToPoint(message.LParam);
        const TPoint local{p.X - origin.X + FNCMargins.Left, p.Y - origin.Y + FNCMargins.Top};
        const TSize size = WindowSize();
        if (GetClientRect().Contains(p.X - origin.X, p.Y - origin.Y))
            message.Result = HTCLIENT;
        else if (Rect(0, 0, size.cx, size.cy).Contains(local.X, local.Y))
            message.Result = HTBORDER;
        else
            message.Result = HTNOWHERE;
        return;
    }
    // A press on a caption or an edge becomes the matching system command. The direction goes into
    // the low four bits of SC_SIZE, where SysCommand reads it back.
    case WM_NCLBUTTONDOWN: {
        static const std::map<uintptr_t, uintptr_t> directions{{HTLEFT, WMSZ_LEFT},
                                                               {HTRIGHT, WMSZ_RIGHT},
                                                               {HTTOP, WMSZ_TOP},
                                                               {HTTOPLEFT, WMSZ_TOPLEFT},
                                                               {HTTOPRIGHT, WMSZ_TOPRIGHT},
                                                               {HTBOTTOM, WMSZ_BOTTOM},
                                                               {HTBOTTOMLEFT, WMSZ_BOTTOMLEFT},
                                                               {HTBOTTOMRIGHT, WMSZ_BOTTOMRIGHT}};
        if (message.WParam == HTCAPTION)
            Perform(WM_SYSCOMMAND, SC_MOVE);
        else if (auto it = directions.find(message.WParam); it != directions.end())
            Perform(WM_SYSCOMMAND, SC_SIZE | it->second);
        return;
    }
    case WM_SYSCOMMAND:
        // An Alt+letter nothing took: the controls that run menus may open
        // one; there is no window menu to open here.
        if ((message.WParam & 0xFFF0) == SC_KEYMENU) {
            for (TControl* c : std::vector<TControl*>(FControls))
                if (auto* w = dynamic_cast<TWinControl*>(c); w && w->Showing() && w->GetEnabled())
                    if ((message.Result = w->Perform(WM_SYSCOMMAND, message.WParam, message.LParam)) != 0)
                        return;
            return;
        }
        SysCommand(message.WParam);
        return;
    // The children are laid out before the base class fires OnResize, so a handler finds them in
    // their new places.
    case WM_SIZE:
        Realign();
        TControl::Dispatch(message);
        return;
    case WM_SETFOCUS:
        if (TForm* form = GetParentForm(this))
            form->SetFocusedControl(this);
        return;
    case CM_ENTER:
        DoEnter();
        return;
    case CM_EXIT:
        DoExit();
        return;
    // A key the control has consumed ends here; the others go to DefaultHandler, which passes them
    // to the native widget through the bridge.
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (!DoKeyDown(message))
            DefaultHandler(message);
        return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (!DoKeyUp(message))
            DefaultHandler(message);
        return;
    case WM_CHAR:
        if (!DoKeyPress(message))
            DefaultHandler(message);
        return;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN:
        DialogKey(message);
        return;
    case CN_CHAR:
    case CN_SYSCHAR:
        DialogChar(message);
        return;
    case CM_CHILDKEY:
        ChildKey(message);
        return;
    // Any child that answers ends the walk, so the first control that takes an accelerator or
    // dialog key keeps it.
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
    case CM_FOCUSCHANGED:
        Broadcast(message);
        return;
    case CM_WANTSPECIALKEY:
        message.Result = 0;
        return;
    case CM_TEXTCHANGED:
        if (FWidget && IsTopLevel())
            FWidget->setWindowTitle(GetText());
        TControl::Dispatch(message);
        return;
    case CM_COLORCHANGED:
        Invalidate();
        NotifyControls(CM_PARENTCOLORCHANGED);
        return;
    case WM_SYSCOLORCHANGE:
        // Only top-level windows hear it from the platform; child windows
        // that draw in system colours depend on their parent passing it on.
        Invalidate();
        PerformOnWindowedChildren(message);
        return;
    case CM_STYLECHANGED:
        Invalidate();
        Broadcast(message);
        return;
    case CM_FONTCHANGED:
        Invalidate();
        NotifyControls(CM_PARENTFONTCHANGED);
        return;
    case CM_SHOWHINTCHANGED:
        NotifyControls(CM_PARENTSHOWHINTCHANGED);
        return;
    case CM_CTL3DCHANGED:
        Invalidate();
        NotifyControls(CM_PARENTCTL3DCHANGED);
        return;
    case CM_PARENTCTL3DCHANGED:
        if (FParentCtl3D && FParent && FCtl3D != FParent->GetCtl3D()) {
            FCtl3D = FParent->GetCtl3D();
            Perform(CM_CTL3DCHANGED);
        }
        return;
    case CM_CURSORCHANGED:
        ApplyCursor(FMouseControl ? FMouseControl : this);
        return;
    // LParam names this window when the pointer left the window itself; the child last under it is
    // then left as well.
    case CM_MOUSELEAVE:
        if (message.LParam == PointerToParam(this))
            TrackMouseControl(nullptr);
        TControl::Dispatch(message);
        return;
    default:
        TControl::Dispatch(message);
    }
}

// Needs a native window, so it does nothing for child controls or before the window exists. The
// low four bits of the command are a direction, so they are masked off for the comparison and used
// to find the edges; an unknown direction does nothing.
void TWinControl::SysCommand(uintptr_t command)
{
    if (!IsTopLevel() || !FWidget || !FWidget->windowHandle())
        return;
    static const std::map<uintptr_t, Qt::Edges> edges{{WMSZ_LEFT, Qt::LeftEdge},
                                                      {WMSZ_RIGHT, Qt::RightEdge},
                                                      {WMSZ_TOP, Qt::TopEdge},
                                                      {WMSZ_TOPLEFT, Qt::TopEdge | Qt::LeftEdge},
                                                      {WMSZ_TOPRIGHT, Qt::TopEdge | Qt::RightEdge},
                                                      {WMSZ_BOTTOM, Qt::BottomEdge},
                                                      {WMSZ_BOTTOMLEFT, Qt::BottomEdge | Qt::LeftEdge},
                                                      {WMSZ_BOTTOMRIGHT, Qt::BottomEdge | Qt::RightEdge}};
    // The window system moves or sizes the window with the mouse from here.
    if ((command & 0xFFF0) == SC_MOVE)
        FWidget->windowHandle()->startSystemMove();
    else if ((command & 0xFFF0) == SC_SIZE)
        if (auto it = edges.find(command & 0xF); it != edges.end())
            FWidget->windowHandle()->startSystemResize(it->second);
}

void TWinControl::DefaultHandler(TMessage& message)
{
    message.Result = 0;
    if (FBridge)
        FBridge->DeliverNative(message);
}

// Offers a key to menus, parents and the form before the control itself gets it. The result is 1
// on the early returns, which means taken, and 0 at the end, which lets the key go on to the
// control.
void TWinControl::DialogKey(TMessage& message)
{
    message.Result = 1;
    if (IsMenuKey(message))
        return;
    if (message.Msg == CN_KEYDOWN) {
        if (Perform(CM_CHILDKEY, message.WParam, PointerToParam(this)) != 0)
            return;
        // The mask is the answer to WM_GETDLGCODE that keeps the key for the control: one
        // answering DLGC_WANTTAB gets Tab itself, while for the others the form gets CM_DIALOGKEY.
        // Keys not listed here leave the mask 0 and skip the form.
        intptr_t mask = 0;
        switch (message.WParam) {
        case VK_TAB:
            mask = DLGC_WANTTAB;
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            mask = DLGC_WANTARROWS;
            break;
        case VK_RETURN:
        case VK_EXECUTE:
        case VK_ESCAPE:
        case VK_CANCEL:
            mask = DLGC_WANTALLKEYS;
            break;
        default:
            break;
        }
        if (mask != 0 && Perform(CM_WANTSPECIALKEY, message.WParam) == 0 &&
            (Perform(WM_GETDLGCODE) & mask) == 0)
            if (TForm* form = GetParentForm(this);
                form && form->Perform(CM_DIALOGKEY, message.WParam, message.LParam) != 0)
                return;
    }
    message.Result = 0;
}

// A plain character is offered to the form as an accelerator only if the control does not ask for
// characters, so typing in an edit box presses no buttons. With Alt it is offered in any case, and
// if nobody takes it, it goes on as a menu key.
void TWinControl::DialogChar(TMessage& message)
{
    message.Result = 1;
    const bool plain = message.Msg == CN_CHAR;
    if (!plain || (Perform(WM_GETDLGCODE) & DLGC_WANTCHARS) == 0)
        if (TForm* form = GetParentForm(this);
            form && form->Perform(CM_DIALOGCHAR, message.WParam, message.LParam) != 0)
            return;
    if (message.Msg == CN_SYSCHAR)
        if (TForm* form = GetParentForm(this);
            form && form->Perform(WM_SYSCOMMAND, SC_KEYMENU, static_cast<intptr_t>(message.WParam)) != 0)
            return;
    message.Result = 0;
}

// Climbs from parent to parent until an override stops it; the result it leaves tells DialogKey
// whether the key was taken.
void TWinControl::ChildKey(TMessage& message)
{
    if (FParent)
        FParent->WndProc(message);
}

// Tries the shortcuts of this control's popup menu and those of its parents, then the hooks of the
// main window.
bool TWinControl::IsMenuKey(TMessage& message)
{
    for (TControl* c = this; c; c = c->GetParent())
        if (TPopupMenu* menu = c->GetPopupMenu(); menu && menu->IsShortCut(message))
            return true;
    TMessage appKey{CM_APPKEYDOWN, message.WParam, message.LParam, 0};
    return Application() && Application()->CallMainWindowHooks(appKey);
}

// A form with KeyPreview sees the key first and may keep it. Then KeyDown gets it by reference: a
// handler that sets it to 0 has consumed it, and one that sets another value has that value passed
// on, since it is written back to the message.
bool TWinControl::DoKeyDown(TMessage& message)
{
    TForm* form = GetParentForm(this);
    if (form && form != this && form->GetKeyPreview() && static_cast<TWinControl*>(form)->DoKeyDown(message))
        return true;
    if (FControlStyle.Contains(csNoStdEvents))
        return false;
    auto key = static_cast<uint16_t>(message.WParam);
    KeyDown(key, KeyDataToShiftState(message.LParam));
    message.WParam = key;
    return key == 0;
}

// Follows the same steps as DoKeyDown: form first, then this control, with a key of 0 as the sign
// that it was consumed.
bool TWinControl::DoKeyUp(TMessage& message)
{
    TForm* form = GetParentForm(this);
    if (form && form != this && form->GetKeyPreview() && static_cast<TWinControl*>(form)->DoKeyUp(message))
        return true;
    if (FControlStyle.Contains(csNoStdEvents))
        return false;
    auto key = static_cast<uint16_t>(message.WParam);
    KeyUp(key, KeyDataToShiftState(message.LParam));
    message.WParam = key;
    return key == 0;
}

// As with the keys, but for a character: a handler consumes it by making it null, and a replaced
// character goes on in the message.
bool TWinControl::DoKeyPress(TMessage& message)
{
    TForm* form = GetParentForm(this);
    if (form && form != this && form->GetKeyPreview() && static_cast<TWinControl*>(form)->DoKeyPress(message))
        return true;
    if (FControlStyle.Contains(csNoStdEvents))
        return false;
    QChar key(static_cast<char16_t>(message.WParam));
    KeyPress(key);
    message.WParam = key.unicode();
    return key.isNull();
}

void TWinControl::KeyDown(uint16_t& key, TShiftState shift)
{
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(uint16_t& key, TShiftState shift)
{
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(QChar& key)
{
    if (OnKeyPress)
        OnKeyPress(this, key);
}

void TWinControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit)
        OnExit(this);
}

// ===========================================================================
// TGraphicControl, TCustomControl

VELMIRA_CLASS_INFO(TGraphicControl, table) {}

// Has no parent yet, so the canvas stays on the scratch image until InsertControl rebinds it.
TGraphicControl::TGraphicControl(TComponent* owner)
    : TControl(owner), FCanvas(std::make_unique<TControlCanvas>())
{
    FCanvas->SetControl(this);
}

// Members go before the base class, so the canvas takes itself off the control's list while that
// list still exists.
TGraphicControl::~TGraphicControl() = default;

// The parent sends WM_PAINT with the origin and clip already set to this control; the canvas
// borrows that device for the length of Paint, so Paint draws from (0, 0).
void TGraphicControl::Dispatch(TMessage& message)
{
    if (message.Msg != WM_PAINT) {
        TControl::Dispatch(message);
        return;
    }
    FCanvas->PaintOn(*ParamToPointer<TCanvas>(message.WParam), [this] { Paint(); });
}

void TGraphicControl::Paint() {}

VELMIRA_CLASS_INFO(TCustomControl, table) {}

TCustomControl::TCustomControl(TComponent* owner)
    : TWinControl(owner), FCanvas(std::make_unique<TControlCanvas>())
{
    FCanvas->SetControl(this);
}

TCustomControl::~TCustomControl() = default;

// The windowed counterpart: PaintHandler calls it before the graphic children are painted, so they
// appear on top of what Paint draws.
void TCustomControl::PaintWindow(TCanvas& dc)
{
    FCanvas->PaintOn(dc, [this] { Paint(); });
}

void TCustomControl::Paint() {}

// ===========================================================================
// Finding controls, accelerators

bool ControlContains(const TControl* outer, const TControl* inner)
{
    // Starts at inner itself, so a control contains itself.
    for (const TControl* c = inner; c; c = c->GetParent())
        if (c == outer)
            return true;
    return false;
}

TWinControl* FindControl(const QWidget* widget)
{
    return TWidgetBridge::ControlOf(widget);
}

TWinControl* FindVCLWindow(const TPoint& screenPoint)
{
    return FindControl(QApplication::widgetAt(screenPoint.X, screenPoint.Y));
}

// Finds the window under the pointer and then its child there; if no child is hit, the window
// itself is the answer. Null means that the point lies outside the program's windows.
TControl* FindDragTarget(const TPoint& screenPoint, bool allowDisabled)
{
    TWinControl* window = FindVCLWindow(screenPoint);
    if (!window)
        return nullptr;
    if (TControl* control = window->ControlAtPos(window->ScreenToClient(screenPoint), allowDisabled))
        return control;
    return window;
}

// Finds the character after the first single "&". A double one stands for the sign itself and is
// skipped as a pair: "Save && &Exit" gives "E". An "&" at the very end marks nothing.
QChar GetHotkey(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] != u'&')
            return caption[i + 1];
        ++i;
    }
    return QChar();
}

// Letter case does not count. The null test keeps a caption without a mark from matching a null
// key.
bool IsAccel(QChar key, const QString& caption)
{
    const QChar hotkey = GetHotkey(caption);
    return !hotkey.isNull() && hotkey.toUpper() == key.toUpper();
}

// Gives the caption as it reads on screen: "&&" becomes one "&" and a single one is dropped, also
// at the end, so "Save && &Exit" turns into "Save & Exit".
QString StripHotkey(const QString& caption)
{
    QString result;
    result.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&') {
                result += u'&';
                ++i;
            }
            continue;
        }
        result += caption[i];
    }
    return result;
}
