#pragma once
// Controls: components with a place on screen.
//
// TControl is anything that shows: bounds in its parent's client area,
// alignment and anchors, visibility, colour and font (optionally the
// parent's), a caption, a hint, a cursor and the mouse events. TWinControl
// owns a window (a Qt widget), holds child controls, takes the keyboard
// focus and paints through a back buffer. TGraphicControl has no window: its
// parent paints it (WM_PAINT with a canvas moved to its corner) and finds it
// under the mouse (CM_HITTEST). TCustomControl is a window with its own
// Paint on a canvas.
//
// Everything a control hears arrives as a TMessage (Messages.h):
//   Perform(msg) -> WndProc (pre-processing; override to see all) ->
//   Dispatch (the message handlers; each class overrides it with a switch
//   and passes the rest to inherited::Dispatch) -> DefaultHandler (what the
//   window does by itself: for a window built on a native Qt widget, the Qt
//   event the message came from is delivered to that widget here).
// Qt's events are turned into these messages by WidgetBridge.h.
//
// A window paints into its back buffer: WM_NCPAINT (when WM_NCCALCSIZE
// reserved a border), then WM_ERASEBKGND and WM_PAINT with a canvas in
// client coordinates clipped to the invalid area; WM_PAINT paints the window
// (PaintWindow) and then its graphic children (PaintControls). The buffer is
// the window's picture between paints: drawing on a TControlCanvas outside
// a paint lands on it and shows at once, as drawing on a window does. An
// opaque child window's buffer is its part of its parent's, so a top-level
// window and the child windows over it keep one picture (as Qt's backing
// store does); a paint never touches the part of a buffer that the opaque
// child windows over it, or those stacked above it, hold.
//
// Writing a control: derive from TCustomControl (a window that paints) or
// TGraphicControl (no window, no focus); set the size, ControlStyle, TabStop
// and colour in the constructor; paint everything in Paint() on GetCanvas()
// (set the canvas's font from GetFont() first; the canvas keeps its objects
// between paints); ask for a paint with Invalidate(). Take messages in
// Dispatch (switch on Msg, pass the rest to inherited::Dispatch); the mouse
// arrives as MouseDown/MouseMove/MouseUp/Click, keys as KeyDown/KeyPress/
// KeyUp. Say which keys the control keeps from the form with WM_GETDLGCODE
// (DLGC_WANTARROWS, DLGC_WANTTAB, DLGC_WANTALLKEYS, DLGC_WANTCHARS);
// focus is never taken by Qt: call SetFocus on a press when the control
// takes the focus on a click, and repaint on WM_SETFOCUS/WM_KILLFOCUS.
// A control wrapping a Qt widget overrides CreateWidget; its widget then
// gets the events the control's DefaultHandler passes on.

#include "platform/core/Classes.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/PainterCanvas.h"
#include "platform/ui/Messages.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTimer;
class TActionLink;
class TBasicAction;
class TSizeConstraints;
class TTouchManager;
struct TGestureEventInfo;

// How a left press starts a drag of the control: only from code
// (BeginDrag), or by itself (the drag begins once the pointer has moved).
VELMIRA_ENUM(TDragMode, uint8_t, dmManual, dmAutomatic)
// Whether a drag started that way moves the control's data between controls
// or docks the control.
VELMIRA_ENUM(TDragKind, uint8_t, dkDrag, dkDock)
class QWidget;
class TControl;
class TDragImageList;
class TForm;
class TPopupMenu;
class TWinControl;
class TWidgetBridge;

VELMIRA_ENUM(TAlign, uint8_t, alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom)
VELMIRA_ENUM(TAnchorKind, uint8_t, akLeft, akTop, akRight, akBottom)
// What a drag-over call tells the control under the pointer.
VELMIRA_ENUM(TDragState, uint8_t, dsDragEnter, dsDragLeave, dsDragMove)
// Reading order and alignment of a control's text (see UseRightToLeftReading).
VELMIRA_ENUM(TBiDiMode, uint8_t, bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly)
using TAnchors = TSet<TAnchorKind, 8>;

// How a control behaves. csCaptureMouse takes the mouse on a button press
// until its release; csClickEvents turns a press and release inside into
// Click; csDoubleClicks lets double clicks through as such (otherwise they
// arrive as presses); csOpaque says the window paints all of its client
// area, so it is not erased first; csNoStdEvents keeps the mouse events
// (OnMouseDown .. OnClick) from firing; csMenuEvents marks a control that
// runs a menu from the keyboard (Alt+letter, dialog characters), which
// containers relay such keys to; csDisplayDragImage shows the image of a
// drag between controls while the pointer is over the control;
// csPaintBlackOpaqueOnGlass says the control's picture is opaque by itself
// where the desktop composes, so it need not be made so. The other values
// are kept for the controls that declare them and have no effect here (no
// designer, no reflected notifications).
VELMIRA_ENUM(TControlStyleItem, uint8_t, csAcceptsControls, csCaptureMouse, csClickEvents, csFramed,
             csSetCaption, csOpaque, csDoubleClicks, csReplicatable, csNoStdEvents, csReflector,
             csParentBackground, csMenuEvents, csDisplayDragImage, csPaintBlackOpaqueOnGlass)
using TControlStyle = TSet<TControlStyleItem, 16>;
// csLButtonDown: between a left press and its release; csClicked: a press
// that may still become a click; csFocusing: while SetFocus runs.
VELMIRA_ENUM(TControlStateItem, uint8_t, csLButtonDown, csClicked, csFocusing, csPaintCopy)
using TControlState = TSet<TControlStateItem, 8>;

// Modal results: what a modal form or a message box answers.
using TModalResult = int32_t;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                       mrNo = 7, mrClose = 8, mrHelp = 9, mrTryAgain = 10, mrContinue = 11, mrAll = 12,
                       mrNoToAll = 13, mrYesToAll = 14;

// Mouse cursors.
using TCursor = int16_t;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6,
                  crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11,
                  crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15, crMultiDrag = -16,
                  crSQLWait = -17, crNo = -18, crAppStart = -19, crHelp = -20, crHandPoint = -21,
                  crSizeAll = -22, crSize = crSizeAll;

// What a drag between controls carries: it chooses the cursor and hears
// the end. The source may make its own when the drag starts (DoStartDrag);
// otherwise the drag carries a TDragControlObject of the source. The drag
// owns it and frees it at the end.
class TDragObject : public TObject {
    VELMIRA_CLASS(TDragObject, TObject)

public:
    // The cursor at the screen point over a control that would (not) take
    // the drop.
    virtual TCursor GetDragCursor(bool accepted, int32_t x, int32_t y);
    // The drag ended on target (null: refused or cancelled), at its client point.
    virtual void Finished(TObject* target, int32_t x, int32_t y, bool accepted);
    // The control that hears of the drag over the control under the pointer.
    virtual TControl* FindTarget(TControl* underPointer) { return underPointer; }
    // Asks the target about the drag at its client point (its DragOver).
    virtual void DragOverTarget(TControl* target, TControl* source, int32_t x, int32_t y, TDragState state,
                                bool& accept);
    // The target takes the drop at its client point (its DragDrop).
    virtual void DropOnTarget(TControl* target, TControl* source, int32_t x, int32_t y);
    // The drag ended with a release past the threshold, not a cancel.
    bool GetDropped() const { return FDropped; }
    // The images shown under the pointer while the drag runs; none here.
    virtual TDragImageList* GetDragImages() { return nullptr; }

private:
    friend class TControl;
    bool FDropped = false;
};

// A drag of a control: its DragCursor where a drop would be taken.
class TDragControlObject : public TDragObject {
    VELMIRA_CLASS(TDragControlObject, TDragObject)

public:
    explicit TDragControlObject(TControl* control) : FControl(control) {}
    TControl* GetControl() const { return FControl; }
    TCursor GetDragCursor(bool accepted, int32_t x, int32_t y) override;
    // The control's.
    TDragImageList* GetDragImages() override;

private:
    TControl* FControl;
};

// Window styles: what kind of window a control without a parent is. A
// child window (WS_CHILD, the default) only shows inside a parent; a window
// without WS_CHILD is top-level: with WS_CAPTION a framed window (sizeable
// with WS_THICKFRAME, with the buttons of WS_SYSMENU, WS_MINIMIZEBOX,
// WS_MAXIMIZEBOX), without it a bare popup. WS_EX_TOPMOST keeps it above the
// others, WS_EX_TOOLWINDOW makes it a tool window, WS_EX_DLGMODALFRAME a
// dialog frame, WS_EX_CONTEXTHELP adds the help button, WS_EX_NOACTIVATE
// shows it without taking the activation, WS_EX_TRANSPARENT lets the mouse
// through to the windows below.
constexpr uint32_t WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_CAPTION = 0x00C00000,
                   WS_SYSMENU = 0x00080000, WS_THICKFRAME = 0x00040000, WS_MINIMIZEBOX = 0x00020000,
                   WS_MAXIMIZEBOX = 0x00010000;
constexpr uint32_t WS_EX_DLGMODALFRAME = 0x00000001, WS_EX_TOPMOST = 0x00000008,
                   WS_EX_TOOLWINDOW = 0x00000080, WS_EX_CONTEXTHELP = 0x00000400,
                   WS_EX_NOACTIVATE = 0x08000000, WS_EX_TRANSPARENT = 0x00000020;

struct TCreateParams {
    uint32_t Style = WS_CHILD;
    uint32_t ExStyle = 0;
};

// What WM_WINDOWPOSCHANGED carries: the new bounds in the parent's client
// coordinates (screen coordinates for windows without a parent).
struct TWindowPos {
    TControl* Control = nullptr;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Cx = 0;
    int32_t Cy = 0;
};

// A canvas that draws on a control: during the control's paint it draws on
// the paint's device (set by Attach); at other times on the window's back
// buffer, whose changes show at once (the canvas's OnChange asks for that,
// so code that sets its own OnChange calls Invalidate itself). For a graphic
// control the origin is its top-left corner in its parent's window and
// drawing is clipped to it. Without a window to draw on (no parent yet) it
// draws on a scratch pixel.
class TControlCanvas : public TPainterCanvas {
    VELMIRA_CLASS(TControlCanvas, TPainterCanvas)

public:
    TControlCanvas();
    ~TControlCanvas() override;

    TControl* GetControl() const { return FControl; }
    void SetControl(TControl* value);

    // Draws on the paint device dc (a canvas over an image, the WM_PAINT
    // parameter) with its origin and clip, until Detach.
    void Attach(const TCanvas& dc);
    void Detach();
    // Runs paint while attached to dc (EInvalidOperation for a device
    // without pixels).
    void PaintOn(const TCanvas& dc, const std::function<void()>& paint);
    // Points the canvas at the control's window again (the control calls it
    // when its buffer or place changes).
    void Rebind();

protected:
    // A control character in a control's text (a tab where no tab stops
    // apply, a stray code in a file's text) shows as blank space of its
    // measured width, never as the font's box for a missing glyph.
    void DoExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect, const QString& text,
                      const std::vector<int32_t>& dx) override;

private:
    TControl* FControl = nullptr;
    bool FAttached = false;
};

class TControl : public TComponent {
    VELMIRA_CLASS(TControl, TComponent)

public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    // --- Parent
    TWinControl* GetParent() const { return FParent; }
    // Moves the control into another parent's client area (null takes it
    // off screen). A form cannot get a parent (EInvalidOperation); a control
    // cannot be its own ancestor (EInvalidOperation).
    virtual void SetParent(TWinControl* value);
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* value) override;

    // --- Bounds, in the parent's client coordinates
    int32_t GetLeft() const { return FLeft; }
    int32_t GetTop() const { return FTop; }
    int32_t GetWidth() const { return FWidth; }
    int32_t GetHeight() const { return FHeight; }
    void SetLeft(int32_t value) { SetBounds(value, FTop, FWidth, FHeight); }
    void SetTop(int32_t value) { SetBounds(FLeft, value, FWidth, FHeight); }
    void SetWidth(int32_t value) { SetBounds(FLeft, FTop, value, FHeight); }
    void SetHeight(int32_t value) { SetBounds(FLeft, FTop, FWidth, value); }
    // Negative sizes count as 0. A change sends WM_WINDOWPOSCHANGED, then
    // WM_MOVE and WM_SIZE for what changed, realigns the parent when the
    // control is aligned, and runs Resize after a size change.
    virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    TRect GetBoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    void SetBoundsRect(const TRect& rect) { SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height()); }
    // The area children and painting use, from (0, 0).
    virtual TRect GetClientRect() const;
    int32_t GetClientWidth() const { return GetClientRect().Right; }
    int32_t GetClientHeight() const { return GetClientRect().Bottom; }
    // Sets the size so the client area gets that size.
    void SetClientSize(int32_t width, int32_t height);
    void SetClientWidth(int32_t value) { SetClientSize(value, GetClientHeight()); }
    void SetClientHeight(int32_t value) { SetClientSize(GetClientWidth(), value); }
    // The screen position of the client area's top-left corner.
    virtual TPoint GetClientOrigin() const;
    TPoint ClientToScreen(const TPoint& point) const;
    TPoint ScreenToClient(const TPoint& point) const;

    TAlign GetAlign() const { return FAlign; }
    void SetAlign(TAlign value);
    const TAnchors& GetAnchors() const { return FAnchors; }
    void SetAnchors(const TAnchors& value);

    // --- State
    bool GetVisible() const { return FVisible; }
    virtual void SetVisible(bool value);
    // Asks the parents to show the control first (a page control brings
    // the page holding it to the front), then makes it visible.
    void Show();
    void Hide() { SetVisible(false); }
    // Visible with every parent up to a visible window.
    virtual bool Showing() const;
    bool GetEnabled() const { return FEnabled; }
    virtual void SetEnabled(bool value);
    const TControlStyle& GetControlStyle() const { return FControlStyle; }
    void SetControlStyle(const TControlStyle& value) { FControlStyle = value; }
    const TControlState& GetControlState() const { return FControlState; }
    void SetControlState(const TControlState& value) { FControlState = value; }

    // --- Look
    TColor GetColor() const { return FColor; }
    void SetColor(TColor value);
    bool GetParentColor() const { return FParentColor; }
    void SetParentColor(bool value);
    TFont* GetFont() const { return FFont.get(); }
    void SetFont(TFont* value) { FFont->Assign(value); }
    bool GetParentFont() const { return FParentFont; }
    void SetParentFont(bool value);
    // The caption and the text are one value.
    virtual QString GetText() const { return FText; }
    virtual void SetText(const QString& value);
    QString GetCaption() const { return GetText(); }
    void SetCaption(const QString& value) { SetText(value); }
    const QString& GetHint() const { return FHint; }
    void SetHint(const QString& value) { FHint = value; }
    bool GetShowHint() const { return FShowHint; }
    void SetShowHint(bool value);
    bool GetParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool value);
    TCursor GetCursor() const { return FCursor; }
    void SetCursor(TCursor value);
    TPopupMenu* GetPopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* value);
    TBiDiMode GetBiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode value);
    // Text reads right to left with every mode but bdLeftToRight; the
    // left and right alignments swap with bdRightToLeft only.
    bool UseRightToLeftReading() const { return FBiDiMode != bdLeftToRight; }
    bool UseRightToLeftAlignment() const { return FBiDiMode == bdRightToLeft; }

    // --- Action: the command the control shows. Assigning one takes its
    // values (only into values still at their defaults while the action is
    // being loaded); every later change of the action is taken whole. A
    // freed action leaves the control without one.
    TBasicAction* GetAction() const;
    void SetAction(TBasicAction* value);

    // --- Messages
    intptr_t Perform(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
    virtual void WndProc(TMessage& message);
    virtual void Dispatch(TMessage& message);
    virtual void DefaultHandler(TMessage& message);

    // --- Painting
    // Marks the control for painting; the paint runs when the event loop
    // gets to it, or at Update.
    virtual void Invalidate();
    // Paints what is invalid now.
    virtual void Update();
    void Repaint();
    void Refresh() { Repaint(); }

    // --- Mouse
    bool GetMouseCapture() const;
    void SetMouseCapture(bool value);
    // Brings the control above its siblings, or under them.
    void BringToFront();
    void SendToBack();
    virtual void Click();
    virtual void DblClick();

    // --- Canvases that draw on this control (TControlCanvas registers).
    void AddCanvas(TControlCanvas* canvas);
    void RemoveCanvas(TControlCanvas* canvas);
    // Where this control is drawn: the window buffer and the client origin
    // in it (the parent's for a graphic control); null without one.
    virtual QImage* PaintTarget(TPoint& origin, TRect& clip);

    std::function<void(TObject*)> OnClick;
    std::function<void(TObject*)> OnDblClick;
    std::function<void(TObject*)> OnResize;
    std::function<void(TObject*)> OnMouseEnter;
    std::function<void(TObject*)> OnMouseLeave;
    std::function<void(TObject*, TMouseButton, TShiftState, int32_t, int32_t)> OnMouseDown;
    std::function<void(TObject*, TMouseButton, TShiftState, int32_t, int32_t)> OnMouseUp;
    std::function<void(TObject*, TShiftState, int32_t, int32_t)> OnMouseMove;
    // Shift, wheel delta, mouse position (screen), handled.
    std::function<void(TObject*, TShiftState, int32_t, TPoint, bool&)> OnMouseWheel;

    // --- Drag and drop between controls. BeginDrag takes the mouse; the
    // drag starts at once or once the pointer has moved threshold pixels
    // (-1: 5). Each move then asks the control under the pointer (DragOver:
    // enter, move, leave) whether it would take a drop, which the cursor
    // shows (the drag object's choice: by default DragCursor, or crNoDrop);
    // the release drops on a control that accepts (DragDrop), the source
    // hears the end with that target (null when refused or cancelled), then
    // the drag object. Escape or EndDrag(false) cancels.
    void BeginDrag(bool immediate, int32_t threshold = -1);
    // The same with an object the caller makes (DoStartDrag is not asked).
    void BeginDrag(bool immediate, std::unique_ptr<TDragObject> object, int32_t threshold = -1);
    void EndDrag(bool drop);
    // Between BeginDrag and the end, the threshold passed or not.
    bool Dragging() const;
    // Asks OnDragOver; without one nothing is accepted.
    virtual void DragOver(TObject* source, int32_t x, int32_t y, TDragState state, bool& accept);
    virtual void DragDrop(TObject* source, int32_t x, int32_t y);
    TCursor GetDragCursor() const { return FDragCursor; }
    // The images a drag of this control shows under the pointer; none here.
    virtual TDragImageList* GetDragImages() { return nullptr; }
    // The dock site the control is docked on hears of its caption and
    // visibility changes (CM_DOCKNOTIFICATION), as a docked page names and
    // shows itself after its control.
    TWinControl* GetHostDockSite() const { return FHostDockSite; }
    void SetHostDockSite(TWinControl* site) { FHostDockSite = site; }
    void SetDragCursor(TCursor value) { FDragCursor = value; }
    // Sender, source, client point, state, accept.
    std::function<void(TObject*, TObject*, int32_t, int32_t, TDragState, bool&)> OnDragOver;
    std::function<void(TObject*, TObject*, int32_t, int32_t)> OnDragDrop;
    // Sender, target (null when nothing took the drop), client point of the target.
    std::function<void(TObject*, TObject*, int32_t, int32_t)> OnEndDrag;

    // --- Drags a left press starts, size limits, touch, and the events
    // around the wheel, the context menu and dock drags.
    TDragMode GetDragMode() const { return FDragMode; }
    void SetDragMode(TDragMode value) { FDragMode = value; }
    TDragKind GetDragKind() const { return FDragKind; }
    void SetDragKind(TDragKind value) { FDragKind = value; }
    // Made on first use; a change of the limits resizes the control.
    TSizeConstraints* GetConstraints();
    void SetConstraints(TSizeConstraints* value);
    // Made on first use; a change tells the window which gestures to take.
    TTouchManager* GetTouch();
    void SetTouch(TTouchManager* value);
    // Sender, client point ((-1, -1) when the keyboard asks), handled: a
    // handled request shows no popup menu.
    std::function<void(TObject*, TPoint, bool&)> OnContextPopup;
    // Sender, shift, mouse position (screen), handled: a wheel turn that
    // OnMouseWheel left unhandled, towards the user or away.
    std::function<void(TObject*, TShiftState, TPoint, bool&)> OnMouseWheelDown;
    std::function<void(TObject*, TShiftState, TPoint, bool&)> OnMouseWheelUp;
    // Sender, the drag object (may be given one of the handler's own).
    std::function<void(TObject*, std::unique_ptr<TDragObject>&)> OnStartDrag;
    std::function<void(TObject*, std::unique_ptr<TDragObject>&)> OnStartDock;
    // Sender, target (null when nothing took the control), client point of the target.
    std::function<void(TObject*, TObject*, int32_t, int32_t)> OnEndDock;
    // Sender, the gesture's step, handled.
    std::function<void(TObject*, const TGestureEventInfo&, bool&)> OnGesture;

protected:
    // Tells the control that its value changed (CM_CHANGED).
    void Changed();
    // The action sender was assigned or changed: a custom action gives its
    // caption, enabled state, hint and visibility; with checkDefaults only
    // to those the control still holds at their defaults.
    virtual void ActionChange(TObject* sender, bool checkDefaults);
    // Scales the bounds, and the font when the control has its own, by M/D
    // (rounded multiply-divide). TWinControl::ScaleBy comes here.
    virtual void ChangeScale(int32_t M, int32_t D);
    // The mouse came over or left the control named by CM_MOUSEENTER /
    // CM_MOUSELEAVE (this one when none is named): fires the event with
    // that control as sender.
    virtual void MouseEnter(TControl* control);
    virtual void MouseLeave(TControl* control);
    // The mouse events; each fires its event.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual void MouseMove(TShiftState shift, int32_t x, int32_t y);
    // True when the wheel turn was handled; unhandled turns go to the parent.
    virtual bool DoMouseWheel(TShiftState shift, int32_t wheelDelta, const TPoint& mousePos);
    virtual void Resize();
    virtual void DoEndDrag(TObject* target, int32_t x, int32_t y);
    virtual void DoEndDock(TObject* target, int32_t x, int32_t y);
    virtual void DoStartDock(std::unique_ptr<TDragObject>& dragObject);
    virtual void DoContextPopup(const TPoint& mousePos, bool& handled);
    virtual bool DoMouseWheelDown(TShiftState shift, const TPoint& mousePos);
    virtual bool DoMouseWheelUp(TShiftState shift, const TPoint& mousePos);
    virtual void DoGesture(const TGestureEventInfo& info, bool& handled);
    // The touch settings changed.
    virtual void TouchChanged() {}
    // The drag begins (BeginDrag): the control may give it an object of its
    // own, or end the drag (EndDrag) here.
    virtual void DoStartDrag(std::unique_ptr<TDragObject>& dragObject);
    // Above (topMost) or below the parent's other children; BringToFront
    // and SendToBack come here.
    virtual void SetZOrder(bool topMost);
    // A window changes its widget's place; a graphic control repaints.
    virtual void BoundsChanged(const TRect& oldBounds);
    // The parent's client size changed from oldSize: anchors move the control.
    void ApplyAnchors(const TSize& oldSize, const TSize& newSize);
    void RequestAlign();
    // The canvases drawing on this control point at it again.
    void RebindCanvases();
    // The parent reads this to show the control's own popup menu.
    bool ShowPopupMenu(const TPoint& screenPoint);
    void Notification(TComponent* component, TOperation operation) override;

    TControlStyle FControlStyle;
    TControlState FControlState;

private:
    friend class TWinControl;
    // Stores a changed value and tells the control (CM_*).
    template <class T> void Change(T& field, const T& value, uint32_t message);
    void NotifyHostDockSite(uint32_t message);
    // A left press with DragMode dmAutomatic: a drag, or a dock drag with
    // DragKind dkDock.
    void BeginAutoDrag();
    // Sets a Parent* flag; turned on, the control takes the parent's value.
    void FollowParent(bool& flag, bool value, uint32_t message);
    void HandleMouse(TMessage& message);
    void MouseButtonDown(TMessage& message, TMouseButton button);
    void MouseButtonUp(TMessage& message, TMouseButton button);
    void FontChanged();
    // The control a CM_* message names in LParam, or this one.
    TControl* NamedControl(const TMessage& message);

    TWinControl* FParent = nullptr;
    int32_t FLeft = 0;
    int32_t FTop = 0;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    // Where the control sat in its parent when its anchors were last taken.
    TRect FAnchorBounds;
    TSize FAnchorParentSize;
    TAlign FAlign = alNone;
    TAnchors FAnchors{akLeft, akTop};
    bool FVisible = true;
    bool FEnabled = true;
    TColor FColor = clWindow;
    bool FParentColor = true;
    std::unique_ptr<TFont> FFont;
    bool FParentFont = true;
    bool FApplyingParentFont = false;
    QString FText;
    QString FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    TCursor FCursor = crDefault;
    TPopupMenu* FPopupMenu = nullptr;
    TBiDiMode FBiDiMode = bdLeftToRight;
    std::vector<TControlCanvas*> FCanvases;
    TCursor FDragCursor = crDrag;
    TWinControl* FHostDockSite = nullptr;
    TDragMode FDragMode = dmManual;
    TDragKind FDragKind = dkDrag;
    std::unique_ptr<TSizeConstraints> FConstraints;
    std::unique_ptr<TTouchManager> FTouch;
    std::unique_ptr<TActionLink> FActionLink;
};

// The object the drag in progress carries; null between drags.
TDragObject* DragObject();

// The control that gets all mouse input, or null.
TControl* GetCaptureControl();
// Gives the capture to a control (null releases it); the control losing it
// gets WM_CAPTURECHANGED.
void SetCaptureControl(TControl* control);
void ReleaseCapture();
// While a control answers WM_SETCURSOR: shows this cursor over the window
// under the mouse (until the next move asks again). Does nothing at other
// times.
void SetWindowCursor(TCursor cursor);
// Stops a window and its children from drawing until the lock is released
// with null; one window at a time, so a second lock fails (false).
bool LockWindowUpdate(TWinControl* window);
// The window that LockWindowUpdate holds, or null.
TWinControl* GetLockedWindow();
// Ends what the mouse is doing: the capture control and the focused control
// get CM_CANCELMODE, then the capture is released.
void CancelMode();

class TWinControl : public TControl {
    VELMIRA_CLASS(TWinControl, TControl)

public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    // --- Children, in z-order (the last on top)
    int32_t GetControlCount() const { return static_cast<int32_t>(FControls.size()); }
    // EListError outside the list.
    TControl* GetControl(int32_t index) const;
    bool ContainsControl(const TControl* control) const;
    // The visible child whose bounds hold the point (client coordinates) and
    // that answers CM_HITTEST, the topmost first; disabled ones only when
    // allowed; windowed children too when asked.
    TControl* ControlAtPos(const TPoint& point, bool allowDisabled, bool allowWinControls = false) const;
    // Mouse messages over a graphic child go to it (the capture control
    // first); the rest as for any control.
    void WndProc(TMessage& message) override;
    // Sends the message to every child until one answers non-zero.
    void Broadcast(TMessage& message);
    void NotifyControls(uint32_t msg);
    // Sends the message to each windowed child that has its window (none
    // freed on the way is reached).
    void PerformOnWindowedChildren(const TMessage& message);

    // --- Alignment
    void DisableAlign();
    void EnableAlign();
    bool AlignDisabled() const { return FAlignLevel > 0; }
    // Lays the aligned and anchored children out again.
    void Realign();
    // Scales the control's size and font and its children (their places
    // too) by M/D; the control keeps its own place. Nothing for a ratio
    // that is not positive.
    void ScaleBy(int32_t M, int32_t D);

    // --- Focus and tab order
    int32_t GetTabOrder() const;
    void SetTabOrder(int32_t value);
    bool GetTabStop() const { return FTabStop; }
    void SetTabStop(bool value);
    virtual bool CanFocus() const;

    // --- Three-dimensional look
    // Windows gives a control with Ctl3D a sunken 3-D edge; the controls here
    // draw their own frames, so the flag is kept, inherited from the parent
    // while ParentCtl3D holds, and streamed, but changes no pixel.
    bool GetCtl3D() const { return FCtl3D; }
    void SetCtl3D(bool value);
    bool GetParentCtl3D() const { return FParentCtl3D; }
    void SetParentCtl3D(bool value);
    // A descendant asks to be shown (Show): control is the child of this
    // window on its way. Passed up to the parent; a container that shows one
    // child at a time overrides it.
    virtual void ShowControl(TControl* control);
    // EInvalidOperation for a control that cannot take the focus.
    virtual void SetFocus();
    bool Focused() const;
    // The windowed children and theirs, each container followed by its
    // contents, by tab order.
    void GetTabOrderList(std::vector<TWinControl*>& list) const;
    // The next (or previous) control after current in tab order that can
    // take the focus (with a tab stop when checkTabStop; a child of this
    // control when checkParent), wrapping around; null when none.
    TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                 bool checkParent) const;
    void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);
    // Focuses the first control in tab order.
    void SelectFirst();

    // --- Window
    // The widget that is this control's window, made on first need (and
    // with its parent's), for the platform's own units and the UI test
    // harness.
    QWidget* Widget() const;
    bool HandleAllocated() const { return FWidget != nullptr; }
    void HandleNeeded() { (void)Widget(); }
    // Drops the window and its children's (a hidden page keeping no
    // resources); the next need makes them again.
    void DestroyHandle();
    // A window without WS_CHILD and without a parent is a top-level window.
    bool IsTopLevel() const;
    // Brings the window in line with the control: shown while the control is
    // visible and placed, hidden otherwise, whatever happened to the window
    // itself meanwhile.
    void UpdateControlState();
    // Asks WM_NCCALCSIZE again (after a change of the non-client border).
    void RecalcNCArea();
    // The non-client border: client origin in the window and the margins.
    const TRect& GetNCMargins() const { return FNCMargins; }
    void InvalidateRect(const TRect& rect);
    // Without erase the paint draws over what the window shows (no
    // WM_ERASEBKGND), unless an erasing invalidation joins it.
    void InvalidateRect(const TRect& rect, bool erase);
    void Invalidate() override;
    void Update() override;
    // How many times this window has asked its widget for a paint, now or
    // later (the UI tests count them; a count costs one increment).
    int64_t GetUpdateRequests() const { return FUpdateRequests; }
    TPoint GetClientOrigin() const override;
    TRect GetClientRect() const override;
    bool Showing() const override;
    void SetVisible(bool value) override;
    void SetEnabled(bool value) override;
    QImage* PaintTarget(TPoint& origin, TRect& clip) override;
    // Every window paints through a back buffer already; the flag is kept
    // for the controls that read or set it.
    bool GetDoubleBuffered() const { return FDoubleBuffered; }
    void SetDoubleBuffered(bool value) { FDoubleBuffered = value; }
    // The csParentBackground style, for controls that draw their parent's
    // background behind themselves; a change repaints.
    bool GetParentBackground() const { return FControlStyle.Contains(csParentBackground); }
    void SetParentBackground(bool value);

    // WM_PRINT: the parts of this window the PRF_* flags name, drawn into dc
    // at its origin (Messages.h).
    void PrintWindow(TCanvas& dc, intptr_t flags);
    // A top-level window owned by another stays above it (a tool window of
    // a form); null for none. The owner does not free it.
    void SetWindowOwner(TWinControl* owner);
    // A top-level window shows only the pixels of the region (window
    // coordinates); null, or an empty region, shows all of it. The offscreen
    // platform keeps the region without applying it.
    void SetWindowRegion(const TRegion* region);
    const TRegion* GetWindowRegion() const { return FWindowRegion.get(); }
    // A top-level window drawn with that opacity (0..255) by the compositing
    // manager; false, and nothing changes, without one.
    bool SetWindowAlpha(int32_t alpha);

    // --- Timers of this window (WM_TIMER with the id)
    void SetTimer(uintptr_t id, uint32_t elapseMs);
    void KillTimer(uintptr_t id);

    std::function<void(TObject*, uint16_t&, TShiftState)> OnKeyDown;
    std::function<void(TObject*, uint16_t&, TShiftState)> OnKeyUp;
    std::function<void(TObject*, QChar&)> OnKeyPress;
    std::function<void(TObject*)> OnEnter;
    std::function<void(TObject*)> OnExit;

    // Called by the widget: paints the invalid part into the buffer.
    void PaintBuffer();
    // The buffer holds the window's picture from its top-left corner. For an
    // opaque child window it is a view of its part of the parent's buffer.
    const QImage& Buffer() const { return FBuffer; }
    // Called by the bridge when Qt changed the window's geometry.
    void WindowGeometryChanged();
    // Bounds that are a top-level window's frame, title bar included, also
    // when asked before the window manager has framed the window (a stored
    // placement): the client area is sized to fit inside them, where other
    // bounds asked that early keep the client area's size.
    void SetFrameBoundsRect(const TRect& rect);

protected:
    // The widget this control's window is; TWinControl makes a plain painted
    // widget. Override to wrap another widget (the bridge is installed on
    // whatever is returned).
    virtual std::unique_ptr<QWidget> CreateWidget();
    // Makes the window: the widget, its bridge and its state, then the
    // windows of the children. Override to set things up once the window
    // exists (call the inherited one first).
    virtual void CreateWnd();
    // The window takes the gestures the touch settings name.
    void TouchChanged() override;
    // The window's styles; read when the window becomes top-level or is
    // recreated.
    virtual void CreateParams(TCreateParams& params);
    // Applies changed styles to the window.
    void RecreateWnd();
    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;
    void BoundsChanged(const TRect& oldBounds) override;
    // The children scale with the control, laid out once at the end.
    void ChangeScale(int32_t M, int32_t D) override;

    // Lays out the children in rect (the adjusted client area).
    virtual void AlignControls(TControl* control, TRect& rect);
    // Shrinks the client rectangle for alignment (borders, captions).
    virtual void AdjustClientRect(TRect& rect);
    // A child came, went, moved, resized, showed or hid: a container whose
    // extent follows its children (a scroll box) measures them again.
    virtual void ControlsChanged();
    // Painting: the window itself (nothing here), then the graphic children.
    virtual void PaintWindow(TCanvas& dc);
    void PaintControls(TCanvas& dc, TControl* first);
    void PaintHandler(TCanvas& dc);

    // Keys: each fires its event; Key set to 0 or Char to NUL consumes it.
    virtual void KeyDown(uint16_t& key, TShiftState shift);
    virtual void KeyUp(uint16_t& key, TShiftState shift);
    virtual void KeyPress(QChar& key);
    // With the form's KeyPreview the form sees the key first; true when
    // the key was consumed.
    bool DoKeyDown(TMessage& message);
    bool DoKeyUp(TMessage& message);
    bool DoKeyPress(TMessage& message);
    virtual void DoEnter();
    virtual void DoExit();
    // Shortcuts of the popup menus of this control and its parents.
    bool IsMenuKey(TMessage& message);

private:
    friend class TControl;
    friend class TWidgetBridge;
    friend class TWindowCanvas;
    friend class TControlCanvas;
    friend void SetWindowCursor(TCursor cursor);
    friend bool LockWindowUpdate(TWinControl* window);
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    // Realigns, giving control (when not null) its place against the others.
    void AlignControl(TControl* control);
    // The size of the window: the bounds, less the frame of a top-level one.
    TSize WindowSize() const;
    void UpdateWidgetGeometry();
    // Learns, before a top-level window first shows, the frame the window
    // manager will put around it, and sizes the window for it.
    void FrameBeforeShowing();
    void ApplyWindowFlags();
    // Sends CM_SHOWINGCHANGED here and below when Showing() changed.
    void UpdateShowing();
    void RouteMouse(TMessage& message);
    void TrackMouseControl(TControl* control);
    void DialogKey(TMessage& message);
    void DialogChar(TMessage& message);
    void SysCommand(uintptr_t command);
    void ChildKey(TMessage& message);
    // An opaque child window over this one's parent hides what is under it.
    bool CoversParent() const;
    // Brings the buffers from this window's up to the one that owns its
    // pixels in step with where the windows are.
    void ResizeBuffer();
    // Brings this window's buffer in step, its parent's being so; a child
    // window whose view changed follows. lost: the pixels the buffer showed
    // before are gone (it changed hands), so the view repaints.
    void SettleBuffer(bool lost);
    // Sets view to this window's part of its parent's buffer and at to where
    // that part lies in the picture owning it; false when the window keeps a
    // buffer of its own.
    bool ViewOfParent(QImage& view, QPoint& at);
    // The size of a buffer of this window's own.
    QSize OwnBufferSize() const;
    // Makes view, lying at at, this window's buffer: what it showed before
    // goes back to the windows under it unless the view stays, and the
    // canvases and child windows drawing on it follow.
    void TakeBuffer(QImage view, QPoint at, bool share, bool lost);
    // The windows under this one repaint the part of the parent's buffer
    // its view held.
    void GiveBackView();
    // The canvases drawing on this window's buffer: its own and its graphic
    // children's.
    void RebindBufferCanvases();
    void SettleChildBuffers(bool lost);
    // Marks area (widget coordinates) for repainting here and in the child
    // windows sharing this buffer there, but for leaving: the pixels another
    // window held there are theirs again.
    void ReclaimArea(const QRect& area, const TWinControl* leaving);
    // A paint in this buffer, or in a view of it, is under way.
    bool PaintingInBuffer() const;
    // Takes from dc's clip (dc's logical origin being widget point origin)
    // the parts of the buffer that other windows hold: opaque child windows
    // sharing it and windows stacked above this one or its ancestors.
    void KeepOffSharers(TCanvas& dc, QPoint origin) const;
    // A view of the parent's buffer with a widget still in it (a window
    // whose handle went keeps its view until it settles again).
    bool SharesBuffer() const { return FBufferShared && FWidget && FParent && FParent->FWidget; }
    // Every request for a paint reaches the widget through these.
    void RequestUpdate();
    void RequestUpdate(const TRect& widgetArea);
    void ApplyCursor(TControl* control);
    void ApplyCursorShape(TCursor cursor);
    // Asks control (this window or a graphic child) which cursor to show.
    void AskCursor(TControl* control);

    std::unique_ptr<QWidget> FWidget;
    // The frame the window system puts around a top-level window.
    TRect FFrameMargins;
    // Bounds asked before the frame was known are the frame's (SetFrameBoundsRect).
    bool FFrameAsked = false;
    bool FSettingGeometry = false;
    // A framed top-level window without a sizing border keeps its size.
    bool FFixedSize = false;
    std::unique_ptr<TWidgetBridge> FBridge;
    std::vector<TControl*> FControls;
    std::vector<TWinControl*> FTabList;
    bool FTabStop = false;
    bool FCtl3D = true;
    bool FParentCtl3D = true;
    bool FDoubleBuffered = false;
    // Showing() as last announced with CM_SHOWINGCHANGED.
    bool FShowing = false;
    int32_t FAlignLevel = 0;
    bool FAlignNeeded = false;
    bool FAligning = false;
    TSize FLastClientSize;
    TRect FNCMargins;
    QImage FBuffer;
    // The buffer is a view of the parent's.
    bool FBufferShared = false;
    // Where the buffer's first pixel lies in the picture of the window owning
    // it (a view keeps its pixels while that place holds).
    QPoint FBufferPlace;
    // Invalid client area waiting for a paint (empty when none).
    TRect FInvalid;
    // Every invalidation since the last paint asked for no erasing.
    bool FInvalidNoErase = false;
    std::unique_ptr<TRegion> FWindowRegion;
    bool FNCInvalid = true;
    bool FPainting = false;
    int64_t FUpdateRequests = 0;
    TControl* FMouseControl = nullptr;
    std::map<uintptr_t, std::unique_ptr<QTimer>> FTimers;
};

// A canvas over a window's whole area, its non-client border included, with
// the window's top-left corner as origin (what a window's device context
// gives). What is drawn shows when the canvas goes.
class TWindowCanvas : public TPainterCanvas {
    VELMIRA_CLASS(TWindowCanvas, TPainterCanvas)

public:
    explicit TWindowCanvas(TWinControl* window);
    ~TWindowCanvas() override;
    TWindowCanvas(const TWindowCanvas&) = delete;
    TWindowCanvas& operator=(const TWindowCanvas&) = delete;

private:
    TWinControl* FWindow;
};

// A control without a window, painted by its parent.
class TGraphicControl : public TControl {
    VELMIRA_CLASS(TGraphicControl, TControl)

public:
    explicit TGraphicControl(TComponent* owner);
    ~TGraphicControl() override;

    // The canvas to paint with: during Paint it draws on the parent's
    // paint device at this control's corner.
    TCanvas* GetCanvas() const { return FCanvas.get(); }

protected:
    void Dispatch(TMessage& message) override;
    virtual void Paint();

private:
    std::unique_ptr<TControlCanvas> FCanvas;
};

// A window that paints itself on a canvas.
class TCustomControl : public TWinControl {
    VELMIRA_CLASS(TCustomControl, TWinControl)

public:
    explicit TCustomControl(TComponent* owner);
    ~TCustomControl() override;

    TCanvas* GetCanvas() const { return FCanvas.get(); }

protected:
    void PaintWindow(TCanvas& dc) override;
    virtual void Paint();

private:
    std::unique_ptr<TControlCanvas> FCanvas;
};

// True when inner is outer or lies inside it.
bool ControlContains(const TControl* outer, const TControl* inner);
// The control whose window is the widget (or holds it), null for widgets
// that belong to no control.
TWinControl* FindControl(const QWidget* widget);
// Whether a compositing manager draws the windows (so that they can be
// translucent): never on the offscreen platform or a bare X server.
bool CompositingManagerRunning();
// The window under a screen point.
TWinControl* FindVCLWindow(const TPoint& screenPoint);
// The control under a screen point, graphic controls included.
TControl* FindDragTarget(const TPoint& screenPoint, bool allowDisabled);
// The accelerator character of a caption ("&Sair" -> 'S'; "&&" is a plain
// ampersand), NUL when there is none; and whether a key matches it.
QChar GetHotkey(const QString& caption);
bool IsAccel(QChar key, const QString& caption);
// The caption without its accelerator marks ("&&" becomes "&").
QString StripHotkey(const QString& caption);

// The platform's mouse-leave notice: after TrackMouseEvent(control,
// TME_LEAVE) the control gets one WM_MOUSELEAVE when the mouse next leaves
// its client area (leaving the window, or moving onto its frame); with
// TME_LEAVE | TME_NONCLIENT one WM_NCMOUSELEAVE when it next leaves the
// frame (leaving the window, or moving into the client area). With
// TME_HOVER one WM_MOUSEHOVER (WParam = MK_* keys, LParam = client point)
// once the mouse rested in the client area for the hover time
// (SystemMetrics.h); moving on restarts the wait, leaving the client area
// ends it. False for a control without a window, or for hover tracking of
// the frame, which nothing asks for. HoverTracked: a hover notice asked for
// is still to come.
constexpr uint32_t TME_HOVER = 0x0001, TME_LEAVE = 0x0002, TME_NONCLIENT = 0x0010;
constexpr uint32_t WM_MOUSEHOVER = 0x02A1, WM_NCMOUSELEAVE = 0x02A2, WM_MOUSELEAVE = 0x02A3;
bool TrackMouseEvent(TWinControl* control, uint32_t flags);
bool HoverTracked(const TWinControl* control);
