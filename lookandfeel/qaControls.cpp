#include "lookandfeel/qaControls.h"

#include "lookandfeel/qaDWMApi.h"
#include "lookandfeel/qeCore.h"
#include "lookandfeel/qeThemeManager.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Gestures.h"
#include "platform/ui/Menus.h"
#include "platform/ui/MessageHooks.h"
#include "platform/ui/MessageQueue.h"
#include "platform/graphics/Resources.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/SystemMetrics.h"

#include <functional>
#include <optional>
#include <string>

#include <algorithm>
#include <cstdlib>

namespace {

// Holds an object link for a call that may free the object.
class TLinkGuard {
public:
    explicit TLinkGuard(TObject* object) : FLink(AddObjectLink(object)) {}
    ~TLinkGuard() { RemoveObjectLink(FLink); }
    TLinkGuard(const TLinkGuard&) = delete;
    TLinkGuard& operator=(const TLinkGuard&) = delete;
    bool Alive() const { return FLink->Ref != nullptr; }

private:
    TqaObjectLink* FLink;
};

constexpr uint32_t kScrollingTick = 20;

// Rounds of the visibility fix-point: monotone content settles within
// three; a descendant whose needs flip forever stops here.
constexpr int32_t kMaxVisibilityRounds = 4;

} // namespace

// ------------------------------------------------------------ drag-and-drop object

VELMIRA_CLASS_INFO(TqaDragAndDropObject, table) {}

TqaDragAndDropObject::TqaDragAndDropObject(TqaControl* control) : FCanvas(control->Canvas()), FControl(control) {}

void TqaDragAndDropObject::SetDirty(bool value)
{
    if (value == FDirty)
        return;
    FDirty = value;
    DirtyChanged();
}

TPoint TqaDragAndDropObject::GetClientCursorPos()
{
    return FControl->ScreenToClient(GetCursorPos());
}

TCursor TqaDragAndDropObject::GetDragAndDropCursor(bool accepted)
{
    return accepted ? crDrag : crNoDrop;
}

void TqaDragAndDropObject::BeginDragAndDrop()
{
    DirtyChanged();
}

void TqaDragAndDropObject::DragAndDrop(const TPoint&, bool& accepted)
{
    SetDirty(false);
    Screen()->SetCursor(GetDragAndDropCursor(accepted));
}

void TqaDragAndDropObject::EndDragAndDrop(bool)
{
    SetDirty(true);
}

void TqaDragAndDropObject::DoBeginDragAndDrop()
{
    CurMousePos = GetClientCursorPos();
    PrevMousePos = CurMousePos;
    BeginDragAndDrop();
}

void TqaDragAndDropObject::DoDragAndDrop(const TPoint& p, bool& accepted)
{
    PrevMousePos = CurMousePos;
    CurMousePos = p;
    DragAndDrop(p, accepted);
}

void TqaDragAndDropObject::DoEndDragAndDrop(bool accepted)
{
    EndDragAndDrop(accepted);
    AfterDragAndDrop(accepted);
}

// ------------------------------------------------------------ control scroll bar

VELMIRA_CLASS_INFO(TqaControlScrollBar, table) {}

TqaControlScrollBar::TqaControlScrollBar(TComponent* owner) : TqaScrollBar(owner)
{
    SetColor(clBtnFace);
    TControlStyle style = GetControlStyle();
    style.Exclude(csFramed);
    SetControlStyle(style);
    SetTabStop(false);
    SetVisible(false);
}

TqaControlScrollBar::~TqaControlScrollBar()
{
    ClearObjectLinks(this);
}

void TqaControlScrollBar::ApplyData()
{
    if (Data.Visible) {
        SetScrollParams(Data.Min, Data.Max, Data.Position, Data.PageSize);
        SetSmallChange(Data.SmallChange);
        SetLargeChange(Data.LargeChange);
    }
    SetEnabled(Data.Enabled);
    if (GetVisible() != Data.Visible)
        SetVisible(Data.Visible);
}

void TqaControlScrollBar::Paint()
{
    if (!DrawProvidedBackground(this, dynamic_cast<IqaBackgroundBitmapProvider*>(GetParent()), *GetCanvas()))
        TqaScrollBar::Paint();
}

void TqaControlScrollBar::Dispatch(TMessage& message)
{
    // A bar works in the designer.
    if (message.Msg == CM_DESIGNHITTEST) {
        message.Result = 1;
        return;
    }
    const TLinkGuard link(this);
    if (message.Msg == WM_LBUTTONDOWN)
        FocusParent();
    if (link.Alive())
        TqaScrollBar::Dispatch(message);
}

void TqaControlScrollBar::SetZOrder(bool)
{
    TqaScrollBar::SetZOrder(true);
}

void TqaControlScrollBar::FocusParent()
{
    TWinControl* parent = GetParent();
    if (auto* control = dynamic_cast<TqaControl*>(parent)) {
        if (control->FocusWhenChildIsClicked(this))
            control->SetFocus();
    } else if (parent && parent->CanFocus()) {
        parent->SetFocus();
    }
}

// ------------------------------------------------------------ size grip

VELMIRA_CLASS_INFO(TqaSizeGrip, table) {}

TqaSizeGrip::TqaSizeGrip(TComponent* owner)
    : TCustomControl(owner), FLookAndFeel(std::make_unique<TqaLookAndFeel>(this))
{
    SetColor(clBtnFace);
    FLookAndFeel->OnChanged = [this](TqaLookAndFeel*, TqaLookAndFeelValues) { Invalidate(); };
}

TqaSizeGrip::~TqaSizeGrip() = default;

void TqaSizeGrip::SetZOrder(bool)
{
    TCustomControl::SetZOrder(true);
}

void TqaSizeGrip::Paint()
{
    if (DrawProvidedBackground(this, dynamic_cast<IqaBackgroundBitmapProvider*>(GetParent()), *GetCanvas()))
        return;
    TqaCanvas canvas(GetCanvas());
    canvas.FillRect(GetClientRect(), FLookAndFeel->GetPainter()->DefaultSizeGripAreaColor());
}

bool DrawProvidedBackground(TControl* control, IqaBackgroundBitmapProvider* provider, TCanvas& canvas)
{
    TBitmap* bitmap = provider ? provider->GetBitmap() : nullptr;
    if (!bitmap)
        return false;
    TControl* owner = provider->GetControl();
    if (owner == control || !owner) {
        canvas.StretchDraw(Rect(0, 0, control->GetWidth(), control->GetHeight()), bitmap);
        return true;
    }
    const TPoint at = control->ClientToScreen({0, 0}), origin = owner->ClientToScreen({0, 0});
    const TRect part = Bounds(at.X - origin.X, at.Y - origin.Y, control->GetWidth(), control->GetHeight());
    canvas.CopyRect(Rect(0, 0, part.Width(), part.Height()), *bitmap->GetCanvas(), part);
    return true;
}

void TqaSizeGrip::Dispatch(TMessage& message)
{
    if (message.Msg == WM_ERASEBKGND) {
        message.Result = 1;
        return;
    }
    TCustomControl::Dispatch(message);
}

// ------------------------------------------------------------ control

VELMIRA_CLASS_INFO(TqaControl, table)
{
    table.Property("Touch", &TqaControl::GetTouch, &TqaControl::SetTouch);
    table.Property("OnGesture", &TqaControl::OnGesture, &TqaControl::OnGesture);
}

TqaControl::TqaControl(TComponent* owner)
    : TCustomControl(owner), FCanvas(std::make_unique<TqaCanvas>(GetCanvas())),
      FLookAndFeel(std::make_unique<TqaLookAndFeel>(this))
{
    FLookAndFeel->OnChanged = [this](TqaLookAndFeel* sender, TqaLookAndFeelValues changed) {
        if (!IsDestroying())
            LookAndFeelChanged(sender, changed);
    };
    FDefaultCursor = GetCursor();
    SetTabStop(true);
    TControlStyle style = GetControlStyle();
    style.Include(csParentBackground);
    SetControlStyle(style);
    qeResourceStringsRepository()->AddListener(this);
}

void TqaControl::WndProc(TMessage& message)
{
    if ((message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK) && GetDragMode() == dmAutomatic &&
        !DragObject() && !ControlAtPos(LParamToPoint(message.LParam), false)) {
        Dispatch(message);
        return;
    }
    TCustomControl::WndProc(message);
}

// A drag this control leads ends properly while the control is still whole:
// the target takes its feedback down, and OnEndDrag and the target hear of
// the control as what it is, not as what is left of it.
void TqaControl::BeforeDestruction()
{
    EndDrag(false);
    TCustomControl::BeforeDestruction();
}

TqaControl::~TqaControl()
{
    qeResourceStringsRepository()->RemoveListener(this);
    // A control that ends without being freed skipped the hook.
    EndDrag(false);
    SetPopupMenu(nullptr);
    while (!FChildComponents.empty())
        RemoveChildComponent(FChildComponents.back());
    RemoveScrollBars();
    ClearObjectLinks(this);
}

void TqaControl::SetBorderStyle(TqaControlBorderStyle value)
{
    if (value == FBorderStyle)
        return;
    FBorderStyle = value;
    BoundsChanged();
    Invalidate();
}

TRect TqaControl::GetBounds() const
{
    return GetClientRect();
}

TRect TqaControl::GetClientBounds()
{
    const int32_t border = GetBorderSize();
    TRect r = RectInflateBy(GetBounds(), -border, -border, -border, -border);
    if (ScrollBarVisible(sbHorizontal))
        r.Bottom -= FHScrollBar->GetHeight();
    if (ScrollBarVisible(sbVertical))
        r.Right -= FVScrollBar->GetWidth();
    return r;
}

int32_t TqaControl::GetBorderSize()
{
    return FBorderStyle == qacbsDefault ? GetPainter()->BorderSize() : 0;
}

void TqaControl::SetMouseCaptureObject(TObject* value)
{
    if (value == FMouseCaptureObject)
        return;
    TObject* old = FMouseCaptureObject;
    const bool held = GetMouseCapture();
    FMouseCaptureObject = value;
    if (auto* capture = dynamic_cast<IqaMouseCaptureObject*>(old))
        capture->DoCancelMode();
    SetMouseCapture(value != nullptr);
    if (held && !GetMouseCapture() && FDragAndDropState == ddsStarting && CancelDragAndDropOnCaptureLoss())
        Perform(WM_CANCELMODE);
}

bool TqaControl::IsMouseInPressedArea(int32_t x, int32_t y) const
{
    return std::abs(x - FMouseDownPos.X) < MouseDragThreshold() && std::abs(y - FMouseDownPos.Y) < MouseDragThreshold();
}

TqaCanvas* TqaControl::GetActiveCanvas()
{
    if (HandleAllocated()) {
        FActiveCanvas.reset();
        return FCanvas.get();
    }
    if (!FActiveCanvas)
        FActiveCanvas = std::make_unique<TqaScreenCanvas>();
    return FActiveCanvas.get();
}

// ------------------------------------------------------------ popup menus

TComponent* TqaControl::GetPopupMenuComponent() const
{
    return FPopupMenuComponent ? FPopupMenuComponent : static_cast<TComponent*>(TControl::GetPopupMenu());
}

void TqaControl::SetPopupMenu(TComponent* value)
{
    auto* menu = dynamic_cast<TPopupMenu*>(value);
    TComponent* other = !menu && dynamic_cast<IqaPopupMenu*>(value) ? value : nullptr;
    TControl::SetPopupMenu(menu);
    if (other == FPopupMenuComponent)
        return;
    if (FPopupMenuComponent)
        FPopupMenuComponent->RemoveFreeNotification(this);
    FPopupMenuComponent = other;
    if (FPopupMenuComponent)
        FPopupMenuComponent->FreeNotification(this);
}

void TqaControl::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    if (operation == opRemove && component == FPopupMenuComponent)
        FPopupMenuComponent = nullptr;
}

bool TqaControl::DoShowPopupMenu(TComponent* menu, int32_t x, int32_t y)
{
    if (auto* popup = dynamic_cast<IqaPopupMenu*>(menu)) {
        popup->Popup(x, y);
        return true;
    }
    auto* platformMenu = dynamic_cast<TPopupMenu*>(menu);
    if (!platformMenu || !platformMenu->GetAutoPopup())
        return false;
    platformMenu->SetPopupComponent(this);
    platformMenu->Popup(x, y);
    return true;
}

bool TqaControl::IsPopupMenuShortCut(const TMessage& message)
{
    if (IsDesigning())
        return false;
    for (TControl* c = this; c; c = c->GetParent()) {
        auto* control = dynamic_cast<TqaControl*>(c);
        TComponent* popup = control ? control->GetPopupMenuComponent() : nullptr;
        if (auto* own = dynamic_cast<IqaPopupMenu*>(popup); own && own->IsShortCut(message))
            return true;
        if (auto* menu = dynamic_cast<TPopupMenu*>(popup); menu && menu->IsShortCut(message))
            return true;
    }
    return false;
}

void TqaControl::ContextPopup(TMessage& message)
{
    // The keyboard's menu key asks at the control's top left corner.
    TPoint p = LParamToPoint(message.LParam);
    if (p.X == -1 && p.Y == -1)
        p = ClientToScreen({0, 0});
    if (DoShowPopupMenu(GetPopupMenuComponent(), p.X, p.Y))
        message.Result = 1;
    else
        TCustomControl::Dispatch(message);
}

// ------------------------------------------------------------ invalidation

void TqaControl::Invalidate()
{
    Perform(CM_INVALIDATE);
}

void TqaControl::InvalidateWindow(TMessage& message)
{
    if (!HandleAllocated() || IsDestroying())
        return;
    if (TWinControl* parent = GetParent())
        parent->Perform(CM_INVALIDATE, 1);
    if (message.WParam != 0)
        return;
    if (GetControlStyle().Contains(csOpaque))
        InvalidateRect(GetClientRect(), false);
    else
        TCustomControl::Invalidate();
    if (!NeedsFullInvalidate())
        return;
    for (int32_t i = 0; i < GetControlCount(); ++i) {
        TControl* child = GetControl(i);
        auto* window = dynamic_cast<TWinControl*>(child);
        auto* transparent = dynamic_cast<IqaTransparentControl*>(child);
        const TControlStyle style = child->GetControlStyle();
        if (transparent ? transparent->IsTransparent()
                        : window && (!style.Contains(csOpaque) || style.Contains(csParentBackground)))
            child->Invalidate();
    }
}

bool TqaControl::GetDesignHitTest(int32_t, int32_t, TShiftState)
{
    return FDragAndDropState != ddsNone || FMouseButtonPressed;
}

// ------------------------------------------------------------ cursors

TCursor TqaControl::GetCurrentCursor(int32_t, int32_t)
{
    return FDefaultCursor;
}

void TqaControl::CursorChanged()
{
    FDefaultCursor = GetCursor();
}

bool TqaControl::AcceptMousePosForClick(int32_t x, int32_t y)
{
    return GetDragMode() == dmManual || IsMouseInPressedArea(x, y);
}

bool TqaControl::CanFocusEx()
{
    TForm* form = GetParentForm(this);
    return CanFocus() && (!form || (form->CanFocus() && form->GetEnabled() && form->GetVisible()));
}

void TqaControl::PostMouseMove()
{
    PostMouseMove(ScreenToClient(GetCursorPos()));
}

void TqaControl::PostMouseMove(const TPoint& mousePos)
{
    if (HandleAllocated() && !GetCaptureControl())
        PostMessage(this, WM_MOUSEMOVE, 0, PointToLParam(mousePos));
}

namespace {

void ForEachWindowInside(TWinControl* window, const std::function<void(TWinControl*)>& action)
{
    action(window);
    for (int32_t i = 0; i < window->GetControlCount(); ++i)
        if (auto* child = dynamic_cast<TWinControl*>(window->GetControl(i)))
            ForEachWindowInside(child, action);
}

} // namespace

void TqaControl::InvalidateRgn(TqaRegion* region, bool eraseBackground)
{
    // The window keeps one invalid rectangle: the region's bounds join it.
    if (HandleAllocated() && region && !region->GetIsEmpty())
        InvalidateRect(region->GetHandle().Bounds(), eraseBackground);
}

void TqaControl::InvalidateWithChildren()
{
    if (HandleAllocated())
        ForEachWindowInside(this, [](TWinControl* window) { window->InvalidateRect(window->GetClientRect(), false); });
}

void TqaControl::UpdateWithChildren()
{
    if (HandleAllocated())
        ForEachWindowInside(this, [](TWinControl* window) { window->Update(); });
}

bool TqaControl::IsInternalControl(TControl* control)
{
    return control && (control == FHScrollBar.get() || control == FVScrollBar.get() || control == FSizeGrip.get());
}

// ------------------------------------------------------------ painting

void TqaControl::Paint()
{
    if (!DrawProvidedBackground(this, dynamic_cast<IqaBackgroundBitmapProvider*>(this), *GetCanvas()))
        DoPaint();
}

void TqaControl::DoPaint()
{
    if (FBorderStyle == qacbsDefault) {
        GetPainter()->DrawBorder(FCanvas.get(), GetBounds());
        FCanvas->IntersectClipRect(GetClientBounds());
    }
    if (HasScrollBars())
        UpdateInternalControlsState();
}

void TqaControl::EraseBackground(TCanvas& dc)
{
    if (VisualStylesEnabled() && GetParent() && GetParentBackground()) {
        TqaCanvas canvas(&dc);
        DrawControlBackground(this, canvas, GetClientRect());
    } else {
        dc.FillSolidRect(GetClientRect(), ColorToRGB(GetColor()));
    }
}

// The change of ParentBackground is told after the paint that first saw it.
void TqaControl::CheckParentBackground()
{
    if (GetParentBackground() == FLastParentBackground)
        return;
    FLastParentBackground = GetParentBackground();
    ParentBackgroundChanged();
}

// The canvas of a paint message and the rectangle it is to paint; null when
// there is nothing to paint.
TCanvas* TqaControl::PaintMessageCanvas(const TMessage& message, TRect& paintRect)
{
    auto* dc = ParamToPointer<TCanvas>(message.WParam);
    if (!dc || dc->GetClipBox(paintRect) == NULLREGION || paintRect.IsEmpty())
        return nullptr;
    return dc;
}

// The control's own erase (both parameters the canvas), then the paint
// message into the canvas; the paint it causes does not buffer again.
void TqaControl::PaintInto(TCanvas* canvas, uint32_t paintMessage, intptr_t paintLParam)
{
    const auto param = PointerToParam(canvas);
    FPaintingOwnBuffer = true;
    try {
        Perform(WM_ERASEBKGND, param, param);
        Perform(paintMessage, param, paintLParam);
    } catch (...) {
        FPaintingOwnBuffer = false;
        throw;
    }
    FPaintingOwnBuffer = false;
}

// While the desktop composes, the platform's buffered painting takes the
// place of the control's own buffer; the picture is made opaque unless the
// control paints so itself, as composition would show through it.
bool TqaControl::PaintOnGlass(TMessage& message)
{
    TRect paintRect;
    TCanvas* dc = PaintMessageCanvas(message, paintRect);
    if (!dc || !IsDwmCompositionEnabled() || !AllowsBufferedPaintOnGlass())
        return false;
    TCanvas* canvas = nullptr;
    const uintptr_t buffer = BeginBufferedPaint(*dc, paintRect, canvas);
    if (!buffer)
        return false;
    try {
        PaintInto(canvas, WM_PRINTCLIENT, PRF_CLIENT);
    } catch (...) {
        EndBufferedPaint(buffer, false);
        throw;
    }
    if (!PaintsOpaqueOnGlass())
        BufferedPaintSetAlpha(buffer, nullptr, 255);
    EndBufferedPaint(buffer, true);
    return true;
}

// The window's paint goes through a buffer of the control's own, then one
// copy to the window.
bool TqaControl::PaintOwnBuffer(TMessage& message)
{
    TRect paintRect;
    TCanvas* dc = PaintMessageCanvas(message, paintRect);
    if (!dc)
        return false;
    TBitmap buffer(paintRect.Width(), paintRect.Height());
    buffer.SetPixelFormat(pf32bit);
    TCanvas* memory = buffer.GetCanvas();
    memory->SetWindowOrg(paintRect.TopLeft());
    PaintInto(memory, WM_PAINT, 0);
    memory->SetWindowOrg({0, 0});
    dc->Draw(paintRect.Left, paintRect.Top, &buffer);
    return true;
}

bool TqaControl::PaintsOpaqueOnGlass()
{
    return GetControlStyle().Contains(csPaintBlackOpaqueOnGlass);
}

// ------------------------------------------------------------ mouse and focus

bool TqaControl::CanFocusOnClick()
{
    return !IsDesigning() && FFocusOnClick && MayFocus() && CanFocus();
}

bool TqaControl::CanFocusOnClickAt(int32_t, int32_t)
{
    return CanFocusOnClick();
}

bool TqaControl::FocusWhenChildIsClicked(TControl*)
{
    return CanFocusOnClick();
}

void TqaControl::BeforeMouseDown(TMouseButton, TShiftState, int32_t, int32_t) {}

void TqaControl::CancelMouseOperations()
{
    FinishDragAndDrop(true);
    SetMouseCaptureObject(nullptr);
}

void TqaControl::ResetMouseState()
{
    FMouseButtonPressed = false;
    SetMouseCaptureObject(nullptr);
}

void TqaControl::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    FMouseDownPos = {x, y};
    const TLinkGuard link(this);
    if (CanFocusOnClickAt(x, y) && !shift.Contains(ssDouble)) {
        const TPoint before{GetLeft(), GetTop()};
        SetFocus();
        if (!link.Alive())
            return;
        if (!Focused() && !AllowMouseDownWithoutFocus()) {
            SetMouseCapture(false);
            return;
        }
        if (AdjustMousePosOnFocus()) {
            x += before.X - GetLeft();
            y += before.Y - GetTop();
        }
    }
    if (button == mbLeft && !shift.Contains(ssDouble) && StartDragAndDrop({x, y})) {
        if (GetDragAndDropObject()->GetImmediateStart())
            BeginDragAndDrop();
        else
            FDragAndDropState = ddsStarting;
    } else {
        FinishDragAndDrop(false);
    }
    if (!link.Alive())
        return;
    BeforeMouseDown(button, shift, x, y);
    if (link.Alive())
        TCustomControl::MouseDown(button, shift, x, y);
    if (link.Alive() && GetMouseCapture())
        FMouseButtonPressed = true;
}

void TqaControl::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    FMouseButtonPressed = false;
    CancelMouseOperations();
    TCustomControl::MouseUp(button, shift, x, y);
}

void TqaControl::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    const TLinkGuard link(this);
    // Shown for the moment: the user's cursor stays the default.
    FShowingCurrentCursor = true;
    SetCursor(GetCurrentCursor(x, y));
    FShowingCurrentCursor = false;
    TCustomControl::MouseMove(shift, x, y);
    if (!link.Alive())
        return;
    if (FDragAndDropState == ddsStarting && !IsMouseInPressedArea(x, y)) {
        BeginDragAndDrop();
    } else if (FDragAndDropState == ddsInProcess) {
        bool accepted = false;
        DragAndDrop({x, y}, accepted);
    }
}

// ------------------------------------------------------------ the control's own drag and drop

TqaDragAndDropObject* TqaControl::GetDragAndDropObject()
{
    if (!FDragAndDropObject)
        FDragAndDropObject = CreateDragAndDropObject();
    return FDragAndDropObject.get();
}

std::unique_ptr<TqaDragAndDropObject> TqaControl::CreateDragAndDropObject()
{
    return std::make_unique<TqaDragAndDropObject>(this);
}

void TqaControl::SetDragAndDropState(TqaDragAndDropState value)
{
    FDragAndDropState = value;
    if (value == ddsNone && !FFinishingDragAndDrop)
        ResetMouseState();
}

void TqaControl::BeginDragAndDrop()
{
    GetDragAndDropObject()->DoBeginDragAndDrop();
    SetMouseCapture(true);
    FDragAndDropPrevCursor = Screen()->GetCursor();
    FDragAndDropState = ddsInProcess;
}

void TqaControl::DragAndDrop(const TPoint& p, bool& accepted)
{
    GetDragAndDropObject()->DoDragAndDrop(p, accepted);
}

void TqaControl::EndDragAndDrop(bool accepted)
{
    FDragAndDropState = ddsNone;
    Screen()->SetCursor(FDragAndDropPrevCursor);
    SetMouseCapture(false);
    SetMouseCaptureObject(nullptr);
    GetDragAndDropObject()->DoEndDragAndDrop(accepted);
}

void TqaControl::FinishDragAndDrop(bool accepted)
{
    if (FFinishingDragAndDrop)
        return;
    FFinishingDragAndDrop = true;
    try {
        if (FDragAndDropState == ddsInProcess)
            EndDragAndDrop(accepted);
        else
            FDragAndDropState = ddsNone;
    } catch (...) {
        FFinishingDragAndDrop = false;
        FDragAndDropObject.reset();
        throw;
    }
    FFinishingDragAndDrop = false;
    FDragAndDropObject.reset();
}

void TqaControl::FocusChanged()
{
    CallNotify(OnFocusChanged, this);
}

void TqaControl::LookAndFeelChanged(TqaLookAndFeel*, TqaLookAndFeelValues) {}

void TqaControl::Resize()
{
    TCustomControl::Resize();
    BoundsChanged();
}

void TqaControl::BoundsChanged()
{
    CheckUpdateScrollBars();
    if (NeedsFullInvalidate())
        Invalidate();
}

void TqaControl::CreateWnd()
{
    // A descendant's HasDragImages is not known yet while the base is being
    // constructed, so the style follows it here.
    if (HasDragImages()) {
        TControlStyle style = GetControlStyle();
        style.Include(csDisplayDragImage);
        SetControlStyle(style);
    }
    TCustomControl::CreateWnd();
    if (HasScrollBars())
        EnsureScrollBars();
    else
        RemoveScrollBars();
}

void TqaControl::Dispatch(TMessage& message)
{
    const TLinkGuard link(this);
    if (FIsScrollingContent && (ScrollingContentMessage(message) || !link.Alive()))
        return;
    switch (message.Msg) {
    case WM_PAINT:
        if (FPaintingOwnBuffer || !OsWindows7 || !(PaintOnGlass(message) || PaintOwnBuffer(message)))
            TCustomControl::Dispatch(message);
        if (link.Alive() && !IsDestroying())
            CheckParentBackground();
        return;
    case WM_ERASEBKGND: {
        const bool own = message.WParam == uintptr_t(message.LParam);
        if (!own && !HasBackground()) {
            // The system's erase paints nothing: the pixels stay until the paint.
            message.Result = 0;
            return;
        }
        if (auto* dc = ParamToPointer<TCanvas>(message.WParam); dc && (own || !GetDoubleBuffered())) {
            const int32_t saved = dc->SaveDC();
            EraseBackground(*dc);
            dc->RestoreDC(saved);
        }
        message.Result = 1;
        return;
    }
    case WM_GETDLGCODE: {
        intptr_t code = 0;
        if (FKeys.Contains(kAll))
            code += DLGC_WANTALLKEYS;
        if (FKeys.Contains(kArrows))
            code += DLGC_WANTARROWS;
        if (FKeys.Contains(kChars))
            code += DLGC_WANTCHARS;
        if (FKeys.Contains(kTab) && GetKeyState(VK_CONTROL) >= 0)
            code += DLGC_WANTTAB;
        message.Result = code;
        return;
    }
    case WM_CANCELMODE:
        TCustomControl::Dispatch(message);
        if (link.Alive())
            FinishDragAndDrop(false);
        if (link.Alive())
            ResetMouseState();
        return;
    case CN_SYSKEYDOWN:
        if (IsPopupMenuShortCut(message))
            message.Result = 1;
        else
            TCustomControl::Dispatch(message);
        return;
    case CN_KEYDOWN:
        if (IsPopupMenuShortCut(message)) {
            message.Result = 1;
            return;
        }
        // Any key ends a drag unaccepted, and goes no further.
        if (FDragAndDropState != ddsNone) {
            FinishDragAndDrop(false);
            message.Result = 1;
            return;
        }
        TCustomControl::Dispatch(message);
        return;
    case WM_NCCALCSIZE:
        TCustomControl::Dispatch(message);
        PostMessage(this, WM_QAUPDATESCROLLBARS);
        return;
    case WM_QAUPDATESCROLLBARS:
        UpdateScrollBarsMetrics();
        return;
    case WM_CONTEXTMENU:
        ContextPopup(message);
        return;
    case CM_INVALIDATE:
        InvalidateWindow(message);
        return;
    case CM_DESIGNHITTEST:
        TCustomControl::Dispatch(message);
        if (message.Result == 0) {
            const TPoint p = LParamToPoint(message.LParam);
            message.Result = GetDesignHitTest(p.X, p.Y, KeysToShiftState(message.WParam)) ? 1 : 0;
        }
        return;
    case CM_CURSORCHANGED:
        if (!FShowingCurrentCursor)
            CursorChanged();
        TCustomControl::Dispatch(message);
        return;
    case CM_FONTCHANGED:
        TCustomControl::Dispatch(message);
        if (link.Alive())
            FontChanged();
        return;
    case CM_COLORCHANGED:
        ColorChanged();
        if (link.Alive())
            TCustomControl::Dispatch(message);
        return;
    case CM_TEXTCHANGED:
        TCustomControl::Dispatch(message);
        if (link.Alive())
            TextChanged();
        return;
    case CM_VISIBLECHANGED:
        TCustomControl::Dispatch(message);
        if (link.Alive())
            VisibleChanged();
        return;
    default:
        TCustomControl::Dispatch(message);
        if (!link.Alive() || IsDestroying())
            return;
        if (message.Msg == WM_SETFOCUS || message.Msg == WM_KILLFOCUS)
            FocusChanged();
        if (message.Msg == WM_LBUTTONDOWN || message.Msg == WM_RBUTTONDOWN || message.Msg == WM_MBUTTONDOWN) {
            // Beyond 16 bits the message's coordinates wrap: the cursor tells.
            const TPoint p = GetWidth() > 32768 || GetHeight() > 32768 ? ScreenToClient(GetCursorPos())
                                                                       : LParamToPoint(message.LParam);
            AfterMouseDown(message.Msg == WM_LBUTTONDOWN   ? mbLeft
                           : message.Msg == WM_RBUTTONDOWN ? mbRight
                                                           : mbMiddle,
                           p.X, p.Y);
        }
    }
}

// ------------------------------------------------------------ scroll bars

TqaControlScrollBar* TqaControl::Bar(TScrollBarKind kind) const
{
    return kind == sbHorizontal ? FHScrollBar.get() : FVScrollBar.get();
}

void TqaControl::EnsureScrollBars()
{
    if (FSizeGrip)
        return;
    for (TScrollBarKind kind : {sbHorizontal, sbVertical}) {
        auto bar = std::make_unique<TqaControlScrollBar>(nullptr);
        bar->SetKind(kind);
        bar->OnScroll = [this, kind](TObject*, TScrollCode code, int32_t& pos) { Scroll(kind, code, pos); };
        bar->GetLookAndFeel()->SetMasterLookAndFeel(FLookAndFeel.get());
        bar->SetParent(this);
        (kind == sbHorizontal ? FHScrollBar : FVScrollBar) = std::move(bar);
    }
    FSizeGrip = std::make_unique<TqaSizeGrip>(nullptr);
    FSizeGrip->GetLookAndFeel()->SetMasterLookAndFeel(FLookAndFeel.get());
    FSizeGrip->SetVisible(false);
    FSizeGrip->SetParent(this);
    SettingsController()->AddListener(this);
}

void TqaControl::RemoveScrollBars()
{
    if (!FSizeGrip)
        return;
    SettingsController()->RemoveListener(this);
    FSizeGrip.reset();
    FVScrollBar.reset();
    FHScrollBar.reset();
}

void TqaControl::SetScrollBars(TScrollStyle value)
{
    if (value == FScrollBars)
        return;
    FScrollBars = value;
    CheckUpdateScrollBars();
}

bool TqaControl::ScrollBarVisible(TScrollBarKind kind)
{
    TqaControlScrollBar* bar = Bar(kind);
    if (!bar || !HasScrollBars())
        return false;
    return FCalculatingScrollBarsParams ? bar->Data.Visible : bar->GetVisible();
}

void TqaControl::SetScrollBarInfo(TScrollBarKind kind, int32_t min, int32_t max, int32_t step, int32_t page,
                                  int32_t pos, bool allowShow, bool allowHide)
{
    EnsureScrollBars();
    TqaScrollBarData data = Bar(kind)->Data;
    const bool offered = FScrollBars == ssBoth || FScrollBars == (kind == sbHorizontal ? ssHorizontal : ssVertical);
    data.AllowShow = allowShow && offered;
    data.AllowHide = allowHide;
    if (!data.AllowShow) {
        data.Visible = false;
    } else if (min <= max && page >= 0 && int64_t(page) < int64_t(max) - min + 1 && pos >= min) {
        data.Min = min;
        data.Max = max;
        data.Position = pos;
        data.PageSize = page;
        data.SmallChange = step;
        data.LargeChange = page;
        data.Enabled = true;
        data.Visible = true;
    } else if (allowHide) {
        data.Visible = false;
    } else {
        data.Enabled = false;
        data.Visible = true;
    }
    Bar(kind)->Data = data;
}

bool TqaControl::IsPixelScrollBar(TScrollBarKind)
{
    return false;
}

bool TqaControl::NeedsSizeGrip()
{
    return ScrollBarVisible(sbHorizontal) && ScrollBarVisible(sbVertical);
}

bool TqaControl::NeedsUpdateScrollBars()
{
    return HasScrollBars() && !GetComponentState().Contains(csLoading) && !IsDestroying();
}

void TqaControl::CalculateScrollBarsVisibility()
{
    FCalculatingScrollBarsParams = true;
    try {
        FHScrollBar->Data.Visible = false;
        FVScrollBar->Data.Visible = false;
        for (int32_t round = 0; round < kMaxVisibilityRounds; ++round) {
            const bool h = ScrollBarVisible(sbHorizontal), v = ScrollBarVisible(sbVertical);
            InitScrollBarsParameters();
            if (h == ScrollBarVisible(sbHorizontal) && v == ScrollBarVisible(sbVertical))
                break;
        }
    } catch (...) {
        FCalculatingScrollBarsParams = false;
        throw;
    }
    FCalculatingScrollBarsParams = false;
}

void TqaControl::DropMutuallyDependentBars()
{
    const TqaScrollBarData h = FHScrollBar->Data, v = FVScrollBar->Data;
    const auto onlyForTheOther = [](const TqaScrollBarData& d, int32_t otherThickness) {
        return d.Visible && d.Enabled && d.AllowHide && int64_t(d.PageSize) + otherThickness >= int64_t(d.Max) - d.Min + 1;
    };
    const int32_t hThickness = FHScrollBar->GetHeight(), vThickness = FVScrollBar->GetWidth();
    if (!IsPixelScrollBar(sbHorizontal) || !IsPixelScrollBar(sbVertical) || !onlyForTheOther(h, vThickness) ||
        !onlyForTheOther(v, hThickness))
        return;
    SetScrollBarInfo(sbHorizontal, h.Min, h.Max, h.SmallChange, h.PageSize + vThickness, h.Position, h.AllowShow,
                     h.AllowHide);
    SetScrollBarInfo(sbVertical, v.Min, v.Max, v.SmallChange, v.PageSize + hThickness, v.Position, v.AllowShow,
                     v.AllowHide);
}

void TqaControl::UpdateScrollBars()
{
    if (!HasScrollBars())
        return;
    EnsureScrollBars();
    const bool nested = FUpdatingScrollBars;
    if (!nested) {
        FInitialHScrollBarVisible = FHScrollBar->GetVisible();
        FInitialVScrollBarVisible = FVScrollBar->GetVisible();
    }
    FUpdatingScrollBars = true;
    const TLinkGuard link(this);
    const auto restore = [&] {
        FUpdatingScrollBars = nested;
        if (!nested)
            FIsInitialScrollBarsParams = false;
    };
    try {
        const bool hBefore = ScrollBarVisible(sbHorizontal), vBefore = ScrollBarVisible(sbVertical);
        if (!FIsInitialScrollBarsParams) {
            if (!FCalculatingScrollBarsParams)
                CalculateScrollBarsVisibility();
            DropMutuallyDependentBars();
            FIsInitialScrollBarsParams = nested && FHScrollBar->Data.Visible == FInitialHScrollBarVisible &&
                                         FVScrollBar->Data.Visible == FInitialVScrollBarVisible;
            if (FIsInitialScrollBarsParams) {
                // Flipping back to where the outer update began: the bar
                // stays, disabled, which ends the flipping.
                for (auto [bar, initial] : {std::pair{FHScrollBar.get(), FInitialHScrollBarVisible},
                                            std::pair{FVScrollBar.get(), FInitialVScrollBarVisible}})
                    if (bar->GetVisible() != initial) {
                        bar->SetEnabled(false);
                        bar->SetVisible(true);
                    }
            } else {
                FHScrollBar->ApplyData();
                FVScrollBar->ApplyData();
            }
        }
        if (ScrollBarVisible(sbHorizontal) != hBefore || ScrollBarVisible(sbVertical) != vBefore) {
            BoundsChanged();
        } else {
            FSizeGrip->SetVisible(NeedsSizeGrip());
            SetInternalControlsBounds();
            if (NeedsInternalControlsOnTop() && !IsDesigning())
                BringInternalControlsToFront();
        }
    } catch (...) {
        if (link.Alive())
            restore();
        throw;
    }
    if (link.Alive())
        restore();
}

void TqaControl::CheckUpdateScrollBars()
{
    if (!NeedsUpdateScrollBars())
        return;
    if (FScrollBarsLockCount < 1)
        UpdateScrollBars();
    else
        FScrollBarsUpdateNeeded = true;
}

void TqaControl::LockScrollBars()
{
    if (FScrollBarsLockCount == 0)
        FScrollBarsUpdateNeeded = false;
    ++FScrollBarsLockCount;
}

void TqaControl::UnlockScrollBars()
{
    if (FScrollBarsLockCount <= 0)
        return;
    if (--FScrollBarsLockCount == 0 && FScrollBarsUpdateNeeded)
        CheckUpdateScrollBars();
}

void TqaControl::SetInternalControlsBounds()
{
    const TRect client = GetClientBounds();
    if (FHScrollBar->GetVisible())
        FHScrollBar->SetBounds(client.Left, client.Bottom, client.Width(), FHScrollBar->GetHeight());
    if (FVScrollBar->GetVisible())
        FVScrollBar->SetBounds(client.Right, client.Top, FVScrollBar->GetWidth(), client.Height());
    if (FSizeGrip->GetVisible())
        FSizeGrip->SetBounds(FVScrollBar->GetLeft(), FHScrollBar->GetTop(), FVScrollBar->GetWidth(),
                             FHScrollBar->GetHeight());
}

void TqaControl::UpdateInternalControlsState()
{
    for (TWinControl* control : {static_cast<TWinControl*>(FHScrollBar.get()),
                                 static_cast<TWinControl*>(FVScrollBar.get()),
                                 static_cast<TWinControl*>(FSizeGrip.get())})
        if (control && control->GetVisible())
            control->UpdateControlState();
}

void TqaControl::BringInternalControlsToFront()
{
    FHScrollBar->BringToFront();
    FVScrollBar->BringToFront();
    FSizeGrip->BringToFront();
}

void TqaControl::UpdateScrollBarsMetrics()
{
    if (!HasScrollBars() || !FSizeGrip)
        return;
    const TScrollStyle style = GetScrollBarStyle();
    bool changed = false;
    const int32_t height = GetSystemMetrics(SM_CYHSCROLL), width = GetSystemMetrics(SM_CXVSCROLL);
    if ((style == ssHorizontal || style == ssBoth) && FHScrollBar->GetHeight() != height) {
        FHScrollBar->SetHeight(height);
        changed = true;
    }
    if ((style == ssVertical || style == ssBoth) && FVScrollBar->GetWidth() != width) {
        FVScrollBar->SetWidth(width);
        changed = true;
    }
    if (changed)
        BoundsChanged();
}

bool TqaControl::AllowScrollContent(TqaDirection direction)
{
    return ScrollBarVisible(direction == dirLeft || direction == dirRight ? sbHorizontal : sbVertical);
}

TqaMouseWheelScrollingKind TqaControl::GetMouseWheelScrollingKind()
{
    return ScrollBarVisible(sbVertical) ? mwskVertical : mwskNone;
}

void TqaControl::Scroll(TScrollBarKind, TScrollCode, int32_t&) {}

void TqaControl::ScrollContent(TqaDirection direction)
{
    if (direction == dirNone || (!HasScrollBars() && !AllowScrollContent(direction)))
        return;
    const TScrollBarKind kind = direction == dirLeft || direction == dirRight ? sbHorizontal : sbVertical;
    const TScrollCode code = direction == dirLeft || direction == dirUp ? scLineUp : scLineDown;
    int32_t position = HasScrollBars() && Bar(kind) ? Bar(kind)->GetPosition() : 0;
    Scroll(kind, code, position);
    Update();
}

void TqaControl::ScrollWindow(int32_t, int32_t, const TRect& scrollRect)
{
    // The window's buffer is painted anew where the content moved.
    InvalidateRect(scrollRect, true);
}

bool TqaControl::DoMouseWheel(TShiftState shift, int32_t wheelDelta, const TPoint& mousePos)
{
    if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos))
        return true;
    const TqaMouseWheelScrollingKind kind = GetMouseWheelScrollingKind();
    if (kind == mwskNone)
        return false;
    const bool vertical = kind == mwskVertical;
    const TqaDirection direction =
        wheelDelta > 0 ? (vertical ? dirUp : dirLeft) : (vertical ? dirDown : dirRight);
    const TLinkGuard link(this);
    for (int32_t i = 0; i < WheelScrollLines() && link.Alive(); ++i)
        ScrollContent(direction);
    return true;
}

// ------------------------------------------------------------ the middle-button scrolling mode

namespace {

struct TArrowSides {
    bool Up = false, Right = false, Down = false, Left = false;
};

// The marks of the scrolling pictures on a square: arrows pointing to the
// sides asked for and a dot in the middle; 'x' a mark, ' ' none.
std::vector<std::string> ScrollMarks(int32_t size, TArrowSides sides)
{
    const double c = (size - 1) / 2.0, length = size / 4.0, half = size / 5.0, edge = 2, dot = size / 12.0;
    const double far = size - 1 - edge;
    const auto inside = [](double x, double y, const TPointF& a, const TPointF& b, const TPointF& d) {
        const auto side = [&](const TPointF& p, const TPointF& q) {
            return (q.X - p.X) * (y - p.Y) - (q.Y - p.Y) * (x - p.X);
        };
        const double s1 = side(a, b), s2 = side(b, d), s3 = side(d, a);
        return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
    };
    std::vector<std::string> rows(size_t(size), std::string(size_t(size), ' '));
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const bool mark =
                (x - c) * (x - c) + (y - c) * (y - c) <= dot * dot ||
                (sides.Up && inside(x, y, {c, edge}, {c - half, edge + length}, {c + half, edge + length})) ||
                (sides.Down && inside(x, y, {c, far}, {c - half, far - length}, {c + half, far - length})) ||
                (sides.Left && inside(x, y, {edge, c}, {edge + length, c - half}, {edge + length, c + half})) ||
                (sides.Right && inside(x, y, {far, c}, {far - length, c - half}, {far - length, c + half}));
            if (mark)
                rows[size_t(y)][size_t(x)] = 'x';
        }
    return rows;
}

// A cursor file of one 32-bit image: the marks black, outlined in white,
// the rest transparent.
QByteArray CursorFile(const std::vector<std::string>& marks, const TPoint& hotSpot)
{
    const auto size = int32_t(marks.size());
    const auto marked = [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < size && y < size && marks[size_t(y)][size_t(x)] == 'x';
    };
    QByteArray bytes;
    const auto put = [&bytes](uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            bytes.append(char((value >> (8 * i)) & 0xFF));
    };
    const uint32_t maskStride = uint32_t(((size + 31) / 32) * 4);
    const uint32_t imageSize = 40 + uint32_t(size * size * 4) + maskStride * uint32_t(size);
    put(0, 2);
    put(2, 2);
    put(1, 2);
    put(uint32_t(size), 1);
    put(uint32_t(size), 1);
    put(0, 2);
    put(uint32_t(hotSpot.X), 2);
    put(uint32_t(hotSpot.Y), 2);
    put(imageSize, 4);
    put(22, 4);
    put(40, 4);
    put(uint32_t(size), 4);
    put(uint32_t(size * 2), 4);
    put(1, 2);
    put(32, 2);
    for (int i = 0; i < 6; ++i)
        put(0, 4);
    std::vector<bool> transparent;
    for (int32_t y = size - 1; y >= 0; --y)
        for (int32_t x = 0; x < size; ++x) {
            bool outline = false;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    outline = outline || marked(x + dx, y + dy);
            put(marked(x, y) ? 0xFF000000 : outline ? 0xFFFFFFFF : 0, 4);
            transparent.push_back(!outline);
        }
    for (int32_t row = 0; row < size; ++row)
        for (uint32_t byte = 0; byte < maskStride; ++byte) {
            uint8_t bits = 0;
            for (int32_t bit = 0; bit < 8; ++bit) {
                const auto x = int32_t(byte * 8) + bit;
                if (x >= size || transparent[size_t(row * size + x)])
                    bits |= uint8_t(0x80 >> bit);
            }
            bytes.append(char(bits));
        }
    return bytes;
}

struct TScrollingPicture {
    const char* Bitmap;
    const char* Cursor;
    TCursor Number;
    TArrowSides Sides;
};

const std::vector<TScrollingPicture>& ScrollingPictures()
{
    static const std::vector<TScrollingPicture> pictures = {
        {"QA_FULLSCROLLBITMAP", "QA_FULLSCROLLCURSOR", crqaFullScroll, {true, true, true, true}},
        {"QA_HORSCROLLBITMAP", "QA_HORSCROLLCURSOR", crqaHorScroll, {false, true, false, true}},
        {"QA_VERSCROLLBITMAP", "QA_VERSCROLLCURSOR", crqaVerScroll, {true, false, true, false}},
        {nullptr, "QA_UPSCROLLCURSOR", crqaUpScroll, {true, false, false, false}},
        {nullptr, "QA_RIGHTSCROLLCURSOR", crqaRightScroll, {false, true, false, false}},
        {nullptr, "QA_DOWNSCROLLCURSOR", crqaDownScroll, {false, false, true, false}},
        {nullptr, "QA_LEFTSCROLLCURSOR", crqaLeftScroll, {false, false, false, true}},
    };
    return pictures;
}

// The marks of a 32 x 32 cursor from a test of each pixel.
std::vector<std::string> Marks(const std::function<bool(int32_t x, int32_t y)>& marked)
{
    std::vector<std::string> rows(32, std::string(32, ' '));
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            if (marked(x, y))
                rows[size_t(y)][size_t(x)] = 'x';
    return rows;
}

// The pointer of the drag cursors, its tip at (1, 1).
bool Pointer(int32_t x, int32_t y)
{
    static const std::vector<TPoint> outline = {{1, 1}, {1, 17}, {5, 13}, {8, 19}, {10, 18}, {7, 12}, {12, 12}};
    bool inside = false;
    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const TPoint &a = outline[i], &b = outline[j];
        if ((a.Y > y) != (b.Y > y) && x < (b.X - a.X) * double(y - a.Y) / (b.Y - a.Y) + a.X)
            inside = !inside;
    }
    return inside;
}

bool Frame(int32_t x, int32_t y, const TRect& r)
{
    return r.Contains(x, y) && (x == r.Left || y == r.Top || x == r.Right - 1 || y == r.Bottom - 1);
}

bool Plus(int32_t x, int32_t y)
{
    return (x >= 22 && x <= 28 && y == 25) || (y >= 22 && y <= 28 && x == 25);
}

struct TLibraryCursor {
    const char* Name;
    TCursor Number;
    TPoint HotSpot;
    std::function<std::vector<std::string>()> Marks;
};

const std::vector<TLibraryCursor>& LibraryCursors()
{
    static const std::vector<TLibraryCursor> cursors = {
        {"QA_DRAGCOPYCURSOR", crqaDragCopy, {1, 1},
         [] { return Marks([](int32_t x, int32_t y) { return Pointer(x, y) || Frame(x, y, Rect(10, 18, 20, 26)) || Plus(x, y); }); }},
        {"QA_REMOVECURSOR", crqaRemove, {1, 1},
         [] {
             return Marks([](int32_t x, int32_t y) {
                 return Pointer(x, y) || (x >= 18 && x <= 28 && (x - 18 == y - 18 || x - 18 == 28 - y) && y >= 18);
             });
         }},
        {"QA_VERTSIZECURSOR", crqaVertSize, {16, 16},
         [] {
             std::vector<std::string> rows = ScrollMarks(32, {true, false, true, false});
             for (int32_t x = 8; x < 24; ++x)
                 rows[15][size_t(x)] = rows[17][size_t(x)] = 'x';
             return rows;
         }},
        {"QA_HORZSIZECURSOR", crqaHorzSize, {16, 16},
         [] {
             std::vector<std::string> rows = ScrollMarks(32, {false, true, false, true});
             for (int32_t y = 8; y < 24; ++y)
                 rows[size_t(y)][15] = rows[size_t(y)][17] = 'x';
             return rows;
         }},
        {"QA_MULTIDRAGCURSOR", crqaMultiDrag, {1, 1},
         [] {
             return Marks([](int32_t x, int32_t y) {
                 return Pointer(x, y) || Frame(x, y, Rect(10, 18, 20, 26)) || Frame(x, y, Rect(13, 21, 23, 29));
             });
         }},
        {"QA_NODROPCURSOR", crqaNoDrop, {16, 16},
         [] {
             return Marks([](int32_t x, int32_t y) {
                 const int32_t d = (x - 16) * (x - 16) + (y - 16) * (y - 16);
                 return (d >= 81 && d <= 121) || (d <= 100 && std::abs(x - y) <= 1);
             });
         }},
        {"QA_DRAGCURSOR", crqaDrag, {1, 1},
         [] { return Marks([](int32_t x, int32_t y) { return Pointer(x, y) || Frame(x, y, Rect(10, 18, 20, 26)); }); }},
        {"QA_COLORPICKERCURSOR", crqaColorPicker, {1, 30},
         [] {
             return Marks([](int32_t x, int32_t y) {
                 const bool stem = x + y >= 30 && x + y <= 32 && x >= 1 && x <= 20;
                 const bool bulb = (x - 24) * (x - 24) + (y - 7) * (y - 7) <= 16;
                 return stem || bulb;
             });
         }},
        {"QA_MULTIDRAGCOPYCURSOR", crqaMultiDragCopy, {1, 1},
         [] {
             return Marks([](int32_t x, int32_t y) {
                 return Pointer(x, y) || Frame(x, y, Rect(8, 18, 18, 26)) || Frame(x, y, Rect(11, 21, 21, 29)) ||
                        Plus(x, y);
             });
         }},
    };
    return cursors;
}

QString AnchorPictureName(bool horizontal, bool vertical)
{
    return QString::fromLatin1(horizontal && vertical ? "QA_FULLSCROLLBITMAP"
                               : horizontal           ? "QA_HORSCROLLBITMAP"
                                                      : "QA_VERSCROLLBITMAP");
}

} // namespace

void RegisterControlsResources()
{
    for (const TScrollingPicture& picture : ScrollingPictures()) {
        if (picture.Bitmap && !FindResource(QString::fromLatin1(picture.Bitmap))) {
            std::vector<std::string> rows = ScrollMarks(qaScrollingAnchorSize, picture.Sides);
            std::vector<const char*> text;
            for (std::string& row : rows) {
                std::replace(row.begin(), row.end(), ' ', '.');
                text.push_back(row.c_str());
            }
            RegisterResource(QString::fromLatin1(picture.Bitmap), FourBitBitmapFile(text));
        }
        if (!FindResource(QString::fromLatin1(picture.Cursor)))
            RegisterResource(QString::fromLatin1(picture.Cursor),
                             CursorFile(ScrollMarks(32, picture.Sides), {16, 16}));
    }
    for (const TLibraryCursor& cursor : LibraryCursors())
        if (!FindResource(QString::fromLatin1(cursor.Name)))
            RegisterResource(QString::fromLatin1(cursor.Name), CursorFile(cursor.Marks(), cursor.HotSpot));
    for (const TScrollingPicture& picture : ScrollingPictures())
        Screen()->SetCursors(picture.Number, *FindResource(QString::fromLatin1(picture.Cursor)));
    for (const TLibraryCursor& cursor : LibraryCursors())
        Screen()->SetCursors(cursor.Number, *FindResource(QString::fromLatin1(cursor.Name)));
    Screen()->SetSystemCursor(crqaHand, crHandPoint);
}

TCursor ScrollingCursor(TqaDirection direction, bool horizontal, bool vertical)
{
    TCursor number = crqaFullScroll;
    switch (direction) {
    case dirUp:
        number = crqaUpScroll;
        break;
    case dirRight:
        number = crqaRightScroll;
        break;
    case dirDown:
        number = crqaDownScroll;
        break;
    case dirLeft:
        number = crqaLeftScroll;
        break;
    default:
        number = horizontal && vertical ? crqaFullScroll : horizontal ? crqaHorScroll : crqaVerScroll;
    }
    return number;
}

void CalculateScrollingDirection(const TPoint& anchor, const TPoint& p, bool horizontal, bool vertical,
                                 const TRect& screen, TqaDirection& direction, int32_t& speed, bool& moved)
{
    TRect zone = Bounds(anchor.X - qaScrollingAnchorSize / 2, anchor.Y - qaScrollingAnchorSize / 2,
                        qaScrollingAnchorSize, qaScrollingAnchorSize);
    if (vertical && !horizontal) {
        zone.Left = screen.Left;
        zone.Right = screen.Right;
    } else if (horizontal && !vertical) {
        zone.Top = screen.Top;
        zone.Bottom = screen.Bottom;
    }
    if (zone.Contains(p.X, p.Y)) {
        direction = dirNone;
        speed = 0;
        return;
    }
    moved = true;
    const int64_t dx = int64_t(p.X) - anchor.X, dy = int64_t(p.Y) - anchor.Y;
    const int64_t distanceX = dx < 0 ? -dx : dx, distanceY = dy < 0 ? -dy : dy;
    const bool alongY = (vertical && !horizontal) || (vertical && horizontal && distanceY >= distanceX);
    direction = alongY ? (dy < 0 ? dirUp : dirDown) : (dx < 0 ? dirLeft : dirRight);
    const int64_t distance = alongY ? distanceY : distanceX;
    speed = int32_t(std::clamp<int64_t>((distance - qaScrollingAnchorSize / 2) / 5 + 1, 1, 12));
}

VELMIRA_CLASS_INFO(TqaScrollingAnchorWindow, table) {}

TqaScrollingAnchorWindow::TqaScrollingAnchorWindow(const TPoint& anchor, bool horizontal, bool vertical)
    : TCustomControl(nullptr), FPicture(AnchorPictureName(horizontal, vertical))
{
    SetBounds(anchor.X - qaScrollingAnchorSize / 2, anchor.Y - qaScrollingAnchorSize / 2, qaScrollingAnchorSize,
              qaScrollingAnchorSize);
    HandleNeeded();
}

void TqaScrollingAnchorWindow::CreateWnd()
{
    TCustomControl::CreateWnd();
    const TRegion round = TRegion::FromEllipse(Rect(0, 0, qaScrollingAnchorSize + 1, qaScrollingAnchorSize + 1));
    SetWindowRegion(&round);
}

void TqaScrollingAnchorWindow::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    params.Style = WS_POPUP;
    params.ExStyle |= WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW;
}

void TqaScrollingAnchorWindow::Paint()
{
    TCanvas* canvas = GetCanvas();
    if (const auto bytes = FindResource(FPicture)) {
        TBitmap picture;
        TBytesStream stream(*bytes);
        picture.LoadFromStream(stream);
        canvas->Draw(0, 0, &picture);
    }
    canvas->GetBrush()->SetStyle(bsClear);
    canvas->GetPen()->SetColor(clWindowText);
    canvas->Ellipse(Rect(0, 0, qaScrollingAnchorSize + 1, qaScrollingAnchorSize + 1));
}

void TqaControl::AfterMouseDown(TMouseButton button, int32_t x, int32_t y)
{
    if (button == mbLeft && GetDragMode() == dmAutomatic && GetMouseCapture() &&
        (!IsDesigning() || AllowAutoDragAtDesignTime(x, y)) && CanDrag(x, y)) {
        const TLinkGuard link(this);
        if (DetectMouseDrag(this, ClientToScreen({x, y})) == ddDrag && link.Alive())
            BeginDrag(true);
    } else if (button == mbMiddle && (ScrollBarVisible(sbHorizontal) || ScrollBarVisible(sbVertical))) {
        ScrollContentByMouse();
    }
}

bool TqaControl::CanDrag(int32_t, int32_t)
{
    return FDragAndDropState == ddsNone;
}

bool TqaControl::IsCopyDragDrop()
{
    return GetKeyState(VK_CONTROL) < 0;
}

void TqaControl::DoStartDrag(std::unique_ptr<TDragObject>& dragObject)
{
    Update();
    TCustomControl::DoStartDrag(dragObject);
    if (!dragObject)
        dragObject = CreateDragObject();
    if (!StartDrag(dragObject.get())) {
        dragObject.reset();
        EndDrag(false);
    }
}

std::unique_ptr<TDragObject> TqaControl::CreateDragObject()
{
    return std::make_unique<TqaDragControlObject>(this);
}

void TqaControl::DoEndDrag(TObject* target, int32_t x, int32_t y)
{
    TCustomControl::DoEndDrag(target, x, y);
    FDragImages.reset();
}

TDragImageList* TqaControl::GetDragImages()
{
    if (!HasDragImages())
        return nullptr;
    if (!FDragImages) {
        FDragImages = CreateDragImages();
        InitDragImages(FDragImages.get());
    }
    return FDragImages->GetCount() > 0 ? FDragImages.get() : nullptr;
}

std::unique_ptr<TDragImageList> TqaControl::CreateDragImages()
{
    return std::make_unique<TqaDragImageList>(nullptr);
}

void TqaControl::InitDragImages(TDragImageList* list)
{
    const TSize size = GetDragImagesSize();
    if (size.cx <= 0 || size.cy <= 0)
        return;
    list->SetSize(size.cx, size.cy);
    TBitmap picture(size.cx, size.cy);
    TqaCanvas canvas(picture.GetCanvas());
    DrawDragImage(&canvas, Rect(0, 0, size.cx, size.cy));
    list->AddMasked(&picture, picture.GetTransparentColor());
}

VELMIRA_CLASS_INFO(TqaDragControlObject, table) {}
VELMIRA_CLASS_INFO(TqaDragImageList, table) {}

TCursor TqaDragControlObject::GetDragCursor(bool accepted, int32_t x, int32_t y)
{
    auto* control = dynamic_cast<TqaControl*>(GetControl());
    if (accepted && control && control->IsCopyDragDrop())
        return crqaDragCopy;
    return TDragControlObject::GetDragCursor(accepted, x, y);
}

TqaDragDetect DetectMouseDrag(TqaControl* window, const TPoint& p)
{
    if (!window)
        return ddCancel;
    const int32_t threshold = MouseDragThreshold();
    const TRect square = Rect(p.X - threshold, p.Y - threshold, p.X + threshold, p.Y + threshold);
    std::optional<TqaDragDetect> result;
    const int hook = AddMessageHook([&](TMsg& msg) {
        if (result)
            return;
        switch (msg.Message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
            if (msg.WParam == VK_ESCAPE)
                result = ddCancel;
            break;
        case WM_MOUSEMOVE:
            if (msg.Control == window && !square.Contains(msg.Pt.X, msg.Pt.Y))
                result = ddDrag;
            break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            result = ddNone;
            break;
        default:
            break;
        }
    });
    const TLinkGuard link(window);
    window->SetMouseCapture(true);
    try {
        TApplication* app = Application();
        while (!result) {
            if (!link.Alive() || !window->GetMouseCapture() || !app || app->GetTerminated())
                result = ddCancel;
            else
                app->HandleMessage();
        }
    } catch (...) {
        RemoveMessageHook(hook);
        throw;
    }
    RemoveMessageHook(hook);
    if (link.Alive() && window->GetMouseCapture())
        window->SetMouseCapture(false);
    return *result;
}

void TqaControl::ScrollContentByMouse()
{
    const TLinkGuard link(this);
    const bool horizontal = ScrollBarVisible(sbHorizontal), vertical = ScrollBarVisible(sbVertical);
    FIsScrollingContent = true;
    FScrollingAnchor = GetCursorPos();
    FScrollingMoved = false;
    FScrollingDirection = dirNone;
    FScrollingSpeed = 1;
    FScrollingTicks = 0;
    TqaScrollingAnchorWindow anchor(FScrollingAnchor, horizontal, vertical);
    anchor.SetVisible(true);
    const TCursor savedCursor = Screen()->GetCursor();
    Screen()->SetCursor(ScrollingCursor(dirNone, horizontal, vertical));
    SetTimer(qaScrollingTimerId, kScrollingTick);
    SetMouseCapture(true);
    // The end steps touch the control only while it lives.
    const auto end = [&] {
        Screen()->SetCursor(savedCursor);
        if (!link.Alive())
            return;
        if (GetMouseCapture())
            SetMouseCapture(false);
        KillTimer(qaScrollingTimerId);
        FIsScrollingContent = false;
    };
    try {
        TApplication* app = Application();
        while (app && !app->GetTerminated() && link.Alive() && FIsScrollingContent && GetMouseCapture())
            app->HandleMessage();
    } catch (...) {
        end();
        throw;
    }
    end();
}

bool TqaControl::ScrollingContentMessage(TMessage& message)
{
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
        FIsScrollingContent = false;
        return true;
    case WM_MBUTTONUP:
        if (FScrollingMoved)
            FIsScrollingContent = false;
        return false;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case CN_KEYDOWN:
        if (message.WParam == VK_ESCAPE)
            FIsScrollingContent = false;
        return false;
    case WM_TIMER:
        if (message.WParam != qaScrollingTimerId)
            return false;
        if (++FScrollingTicks % (13 - FScrollingSpeed) == 0)
            ScrollContent(FScrollingDirection);
        return true;
    case WM_MOUSEMOVE: {
        const bool horizontal = ScrollBarVisible(sbHorizontal), vertical = ScrollBarVisible(sbVertical);
        CalculateScrollingDirection(FScrollingAnchor, ClientToScreen(LParamToPoint(message.LParam)), horizontal,
                                    vertical, Screen()->GetDesktopRect(), FScrollingDirection, FScrollingSpeed,
                                    FScrollingMoved);
        Screen()->SetCursor(ScrollingCursor(FScrollingDirection, horizontal, vertical));
        return false;
    }
    default:
        return false;
    }
}

// ------------------------------------------------------------ child components

VELMIRA_CLASS_INFO(TqaControlChildComponent, table) {}

TqaControlChildComponent::TqaControlChildComponent(TComponent* owner) : TqaComponent(owner)
{
    Initialize();
}

TqaControlChildComponent::TqaControlChildComponent(TqaControl* control, bool assignOwner)
    : TqaControlChildComponent(assignOwner && control ? control->GetOwner() : nullptr)
{
    if (control)
        control->AddChildComponent(this);
}

TqaControlChildComponent::~TqaControlChildComponent()
{
    if (FControl)
        FControl->RemoveChildComponent(this);
}

TComponent* TqaControlChildComponent::GetParentComponent() const
{
    return FControl;
}

void TqaControlChildComponent::SetParentComponent(TComponent* value)
{
    TqaComponent::SetParentComponent(value);
    if (auto* control = dynamic_cast<TqaControl*>(value))
        control->AddChildComponent(this);
}

void TqaControl::AddChildComponent(TqaControlChildComponent* component)
{
    if (std::find(FChildComponents.begin(), FChildComponents.end(), component) == FChildComponents.end())
        FChildComponents.push_back(component);
    component->SetControl(this);
}

void TqaControl::RemoveChildComponent(TqaControlChildComponent* component)
{
    std::erase(FChildComponents, component);
    component->SetControl(nullptr);
}

// ------------------------------------------------------------ window geometry

TPoint GetMouseCursorPos()
{
    return GetCursorPos();
}

TPoint ClientToScreenPoint(TWinControl* window, const TPoint& p)
{
    return window ? window->ClientToScreen(p) : p;
}

void MapWindowRect(TWinControl* source, TWinControl* dest, TRect& r)
{
    const TPoint topLeft = ClientToScreenPoint(source, r.TopLeft());
    const TPoint bottomRight = ClientToScreenPoint(source, r.BottomRight());
    const TPoint origin = ClientToScreenPoint(dest, {0, 0});
    r = Rect(topLeft.X - origin.X, topLeft.Y - origin.Y, bottomRight.X - origin.X, bottomRight.Y - origin.Y);
}

void MapRectBetweenWindows(TWinControl* source, TWinControl* dest, const TRect& r, TRect& result,
                           bool clientCoordinates)
{
    result = r;
    if (clientCoordinates) {
        MapWindowRect(source, dest, result);
        return;
    }
    const TPoint from = GetWindowScreenRect(source).TopLeft(), to = GetWindowScreenRect(dest).TopLeft();
    result = RectOffsetBy(r, from.X - to.X, from.Y - to.Y, true);
}

TRect GetWindowClientRect(TWinControl* window)
{
    return window ? window->GetClientRect() : TRect();
}

TRect GetWindowScreenRect(TWinControl* window)
{
    if (!window)
        return {};
    const TPoint topLeft = window->GetParent() ? window->GetParent()->ClientToScreen(window->GetBoundsRect().TopLeft())
                                               : window->GetBoundsRect().TopLeft();
    return Bounds(topLeft.X, topLeft.Y, window->GetWidth(), window->GetHeight());
}

TPoint GetWindowClientOffset(TWinControl* window)
{
    if (!window)
        return {};
    const TPoint client = window->ClientToScreen({0, 0}), frame = GetWindowScreenRect(window).TopLeft();
    return {client.X - frame.X, client.Y - frame.Y};
}

TRect GetWindowSizeRect(TWinControl* window)
{
    const TRect r = GetWindowScreenRect(window);
    return Rect(0, 0, r.Width(), r.Height());
}

TRect GetControlWindowSizeRect(TWinControl* control)
{
    return GetWindowSizeRect(control);
}

// ------------------------------------------------------------ fonts

void TqaControl::AddFontListener(IqaFontListener* listener)
{
    if (std::find(FFontListeners.begin(), FFontListeners.end(), listener) == FFontListeners.end())
        FFontListeners.push_back(listener);
}

void TqaControl::RemoveFontListener(IqaFontListener* listener)
{
    std::erase(FFontListeners, listener);
}

void TqaControl::FontChanged()
{
    if (auto* handler = dynamic_cast<IqaFontChangeHandler*>(this))
        handler->FontChanged(GetFont());
    // A copy: a listener may leave while it hears.
    for (IqaFontListener* listener : std::vector<IqaFontListener*>(FFontListeners))
        listener->Changed(this, GetFont());
    Invalidate();
}

// ------------------------------------------------------------ system controller

VELMIRA_CLASS_INFO(TqaSystemController, table) {}

void TqaSystemController::WndProc(TMessage& message)
{
    if (message.Msg == WM_QASYNCHRONIZE) {
        CheckSynchronize();
        return;
    }
    TqaMessageWindow::WndProc(message);
}

TqaSystemController* SystemController()
{
    // Never freed: its window would go after the hidden windows' own
    // bookkeeping at the program's end.
    static auto* const controller = new TqaSystemController;
    return controller;
}

// ------------------------------------------------------------ settings controller

VELMIRA_CLASS_INFO(TqaSettingsController, table) {}

TqaSettingsController::~TqaSettingsController()
{
    if (FWindow)
        DeallocateHWnd(FWindow);
}

void TqaSettingsController::AddListener(TqaControl* listener)
{
    if (std::find(FList.begin(), FList.end(), listener) != FList.end())
        return;
    if (FList.empty())
        FWindow = AllocateHWnd([this](TMessage& message) {
            try {
                WndProc(message);
            } catch (...) {
                if (TApplication* app = Application())
                    app->HandleException(std::current_exception(), nullptr);
            }
        });
    FList.push_back(listener);
}

void TqaSettingsController::RemoveListener(TqaControl* listener)
{
    const auto found = std::find(FList.begin(), FList.end(), listener);
    if (found == FList.end())
        return;
    FList.erase(found);
    if (FList.empty()) {
        DeallocateHWnd(FWindow);
        FWindow = 0;
    }
}

void TqaSettingsController::NotifyListeners()
{
    // A copy: a control may leave the list while it hears.
    const std::vector<TqaControl*> listeners = FList;
    for (TqaControl* control : listeners)
        if (std::find(FList.begin(), FList.end(), control) != FList.end() && control->HandleAllocated())
            control->Perform(WM_QAUPDATESCROLLBARS);
}

void TqaSettingsController::WndProc(TMessage& message)
{
    if (message.Msg == WM_SETTINGCHANGE && message.WParam == SPI_SETNONCLIENTMETRICS) {
        NotifyListeners();
        message.Result = 0;
        return;
    }
    DefWindowProc(message);
}

TqaSettingsController* SettingsController()
{
    static TqaSettingsController controller;
    return &controller;
}
