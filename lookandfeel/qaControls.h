#pragma once
// The base of the look-and-feel library's windowed controls: its own
// look-and-feel and border, painting through its own buffer, focusing on
// click, a mouse-capture object, dialog codes, and the scroll bars and size
// grip it lays out itself.

#include "lookandfeel/qaClasses.h"
#include "lookandfeel/qeCore.h"
#include "lookandfeel/qaGraphics.h"
#include "lookandfeel/qaLookAndFeels.h"
#include "lookandfeel/qaMessageWindows.h"
#include "lookandfeel/qaScrollBar.h"
#include "platform/ui/Controls.h"
#include "platform/ui/StdCtrls.h"

#include <memory>

// The library's message asking a control to fit its scroll bars to the
// system's metrics.
constexpr uint32_t WM_QAUPDATESCROLLBARS = 32869;

VELMIRA_ENUM(TqaControlBorderStyle, uint8_t, qacbsNone, qacbsDefault)
VELMIRA_ENUM(TqaKey, uint8_t, kAll, kArrows, kChars, kTab)
using TqaKeys = TSet<TqaKey, 8>;
VELMIRA_ENUM(TqaDirection, uint8_t, dirNone, dirLeft, dirRight, dirUp, dirDown)
VELMIRA_ENUM(TqaMouseWheelScrollingKind, uint8_t, mwskNone, mwskHorizontal, mwskVertical)
VELMIRA_ENUM(TqaDragDetect, uint8_t, ddNone, ddDrag, ddCancel)

// A press that may become a drag, and a drag under way.
VELMIRA_ENUM(TqaDragAndDropState, uint8_t, ddsNone, ddsStarting, ddsInProcess)

class TqaControl;
class TqaControlChildComponent;

// Holds the mouse for the window until it leaves the square of twice the
// drag threshold around p (screen; right and bottom edges outside): ddDrag.
// A button's release answers ddNone; Esc, losing the mouse, the window
// freed or the program ending ddCancel. Every message is still handled as
// usual, Esc included. (A library control: one freed meanwhile is known.)
TqaDragDetect DetectMouseDrag(TqaControl* window, const TPoint& p);


// What a control's own drag and drop moves: it follows the mouse, decides
// acceptance and the cursor, and is made anew for every drag.
class TqaDragAndDropObject : public TObject {
    VELMIRA_CLASS(TqaDragAndDropObject, TObject)

public:
    explicit TqaDragAndDropObject(TqaControl* control);

    // Client positions; (-1, -1) before the drag begins.
    TPoint CurMousePos{-1, -1};
    TPoint PrevMousePos{-1, -1};

    bool GetDirty() const { return FDirty; }
    void SetDirty(bool value);
    // Begins at the press, without waiting for the mouse to move.
    virtual bool GetImmediateStart() { return false; }
    void DoBeginDragAndDrop();
    void DoDragAndDrop(const TPoint& p, bool& accepted);
    void DoEndDragAndDrop(bool accepted);

protected:
    virtual void DirtyChanged() {}
    virtual TPoint GetClientCursorPos();
    virtual TCursor GetDragAndDropCursor(bool accepted);
    virtual void AfterDragAndDrop(bool) {}
    virtual void BeginDragAndDrop();
    // Shows the cursor of the acceptance the descendant decided.
    virtual void DragAndDrop(const TPoint& p, bool& accepted);
    virtual void EndDragAndDrop(bool accepted);
    TqaControl* GetControl() const { return FControl; }
    TqaCanvas* Canvas() const { return FCanvas; }

private:
    TqaCanvas* FCanvas;
    TqaControl* FControl;
    bool FDirty = false;
};

// A popup component other than the platform's popup menu.
class IqaPopupMenu {
public:
    virtual ~IqaPopupMenu() = default;
    // Whether the key (CN_KEYDOWN or CN_SYSKEYDOWN) is one of its shortcuts,
    // which it then runs.
    virtual bool IsShortCut(const TMessage& message) = 0;
    // Shows it at the screen point.
    virtual void Popup(int32_t x, int32_t y) = 0;
};

// A drag of a library control between controls: over a control that would
// take the drop, the copy cursor while the control copies (Ctrl held).
class TqaDragControlObject : public TDragControlObject {
    VELMIRA_CLASS(TqaDragControlObject, TDragControlObject)

public:
    using TDragControlObject::TDragControlObject;
    TCursor GetDragCursor(bool accepted, int32_t x, int32_t y) override;
};

// The images a library control shows under the pointer while it is dragged
// between controls.
class TqaDragImageList : public TDragImageList {
    VELMIRA_CLASS(TqaDragImageList, TDragImageList)

public:
    using TDragImageList::TDragImageList;
};

// A child that tells itself whether it lets its parent show through.
class IqaTransparentControl {
public:
    virtual ~IqaTransparentControl() = default;
    virtual bool IsTransparent() = 0;
};

// An object holding the mouse inside a control; told when it loses it.
class IqaMouseCaptureObject {
public:
    virtual ~IqaMouseCaptureObject() = default;
    virtual void DoCancelMode() = 0;
};

// A control whose whole picture is a painted bitmap: it shows the bitmap,
// and its scroll bars and grip show their part of it.
class IqaBackgroundBitmapProvider {
public:
    virtual ~IqaBackgroundBitmapProvider() = default;
    // Null when there is no such picture now.
    virtual TBitmap* GetBitmap() = 0;
    // The control whose client area the bitmap covers.
    virtual TControl* GetControl() = 0;
};

// Shows control's part of the provider's bitmap on the canvas (the whole
// bitmap stretched over the provider's own control); false without a bitmap.
bool DrawProvidedBackground(TControl* control, IqaBackgroundBitmapProvider* provider, TCanvas& canvas);

// A control told of its own font's changes.
class IqaFontChangeHandler {
public:
    virtual ~IqaFontChangeHandler() = default;
    virtual void FontChanged(TFont* font) = 0;
};

// Someone told when a control's font changes.
class IqaFontListener {
public:
    virtual ~IqaFontListener() = default;
    virtual void Changed(TObject* sender, TFont* font) = 0;
};

// What a descendant wants one of its scroll bars to show, before it is applied.
struct TqaScrollBarData {
    int32_t Min = 0;
    int32_t Max = 100;
    int32_t Position = 0;
    int32_t PageSize = 0;
    int32_t SmallChange = 1;
    int32_t LargeChange = 1;
    bool Enabled = true;
    bool Visible = false;
    bool AllowShow = true;
    bool AllowHide = true;
};

// A control's own scroll bar: a child window, hidden until its data shows it.
class TqaControlScrollBar : public TqaScrollBar {
    VELMIRA_CLASS(TqaControlScrollBar, TqaScrollBar)

public:
    explicit TqaControlScrollBar(TComponent* owner);
    ~TqaControlScrollBar() override;

    TqaScrollBarData Data;
    // Sets the range, changes, enabling and visibility from Data.
    void ApplyData();

protected:
    // The parent's provided picture where there is one.
    void Paint() override;
    void Dispatch(TMessage& message) override;
    // A press on the bar focuses the control it serves.
    virtual void FocusParent();
    // A bar always goes to the top, whatever was asked.
    void SetZOrder(bool topMost) override;
};

// The corner between a control's two scroll bars.
class TqaSizeGrip : public TCustomControl {
    VELMIRA_CLASS(TqaSizeGrip, TCustomControl)

public:
    explicit TqaSizeGrip(TComponent* owner);
    ~TqaSizeGrip() override;
    TqaLookAndFeel* GetLookAndFeel() const { return FLookAndFeel.get(); }

protected:
    void Paint() override;
    void Dispatch(TMessage& message) override;
    // The grip always goes to the top, whatever was asked.
    void SetZOrder(bool topMost) override;

private:
    std::unique_ptr<TqaLookAndFeel> FLookAndFeel;
};

class TqaControl : public TCustomControl, public IqeLocalizerListener {
    VELMIRA_CLASS(TqaControl, TCustomControl)

public:
    explicit TqaControl(TComponent* owner);
    ~TqaControl() override;
    void BeforeDestruction() override;

    TqaCanvas* Canvas() const { return FCanvas.get(); }
    // The control's canvas while it has a window; before that, one over the
    // screen, made once.
    TqaCanvas* GetActiveCanvas();
    // The popup: a platform popup menu or an IqaPopupMenu; anything else
    // leaves the control without one.
    TComponent* GetPopupMenuComponent() const;
    void SetPopupMenu(TComponent* value);
    // Told when the language of the library's texts changes.
    void TranslationChanged() override {}
    // Through CM_INVALIDATE: the parents hear of it too.
    void Invalidate() override;
    TqaLookAndFeel* GetLookAndFeel() const { return FLookAndFeel.get(); }
    TqaCustomLookAndFeelPainter* GetPainter() const { return FLookAndFeel->GetPainter(); }
    TqaControlBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TqaControlBorderStyle value);
    // The rectangle the control paints and lays out in: the client area (a
    // descendant may answer a part of it).
    virtual TRect GetBounds() const;
    // Bounds less the border and the visible scroll bars.
    virtual TRect GetClientBounds();
    virtual int32_t GetBorderSize();
    const TqaKeys& GetKeys() const { return FKeys; }
    void SetKeys(const TqaKeys& value) { FKeys = value; }
    bool GetFocusOnClick() const { return FFocusOnClick; }
    void SetFocusOnClick(bool value) { FFocusOnClick = value; }
    const TPoint& GetMouseDownPos() const { return FMouseDownPos; }
    TObject* GetMouseCaptureObject() const { return FMouseCaptureObject; }
    // The old object is told DoCancelMode; the control holds the mouse
    // exactly while an object is set.
    void SetMouseCaptureObject(TObject* value);
    bool IsDesigning() const { return GetComponentState().Contains(csDesigning); }
    bool IsDestroying() const { return GetComponentState().Contains(csDestroying); }
    // Both distances from the press below the drag threshold.
    bool IsMouseInPressedArea(int32_t x, int32_t y) const;
    // A release there still clicks: no automatic drag, or the mouse stayed
    // near the press.
    virtual bool AcceptMousePosForClick(int32_t x, int32_t y);
    // The platform's answer, and the control's form can take the focus too.
    virtual bool CanFocusEx();
    // A mouse move at the cursor (or at the client point) posted to the
    // control; none while any control holds the mouse or without a window.
    void PostMouseMove();
    void PostMouseMove(const TPoint& mousePos);
    // The part of the control under the region to paint again, erased
    // first or not; nothing without a window or for an empty region.
    void InvalidateRgn(TqaRegion* region, bool eraseBackground);
    // The control and every window inside it invalidated, or painted now.
    void InvalidateWithChildren();
    void UpdateWithChildren();
    // Its scroll bars and size grip.
    virtual bool IsInternalControl(TControl* control);
    // Whether a click on a child (a scroll bar) focuses the control.
    virtual bool FocusWhenChildIsClicked(TControl* child);

    // --- scroll bars
    TqaControlScrollBar* GetHScrollBar() const { return FHScrollBar.get(); }
    TqaControlScrollBar* GetVScrollBar() const { return FVScrollBar.get(); }
    TqaSizeGrip* GetSizeGrip() const { return FSizeGrip.get(); }
    TScrollStyle GetScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    // What one bar should show; the bar's data only (UpdateScrollBars applies it).
    void SetScrollBarInfo(TScrollBarKind kind, int32_t min, int32_t max, int32_t step, int32_t page, int32_t pos,
                          bool allowShow, bool allowHide);
    void LockScrollBars();
    void UnlockScrollBars();
    // One step of the content in the direction, through Scroll.
    void ScrollContent(TqaDirection direction);
    // The content inside the rectangle moved by the distances.
    void ScrollWindow(int32_t dx, int32_t dy, const TRect& scrollRect);
    // Whether the bar counts as visible: its data while the visibility is
    // being worked out, else its window.
    bool ScrollBarVisible(TScrollBarKind kind);
    bool IsScrollingContent() const { return FIsScrollingContent; }
    virtual void UpdateScrollBars();
    void CheckUpdateScrollBars();

    // --- dragging (DragMode dmAutomatic: a left press starts a drag between
    // controls once the mouse leaves the press's square)
    TqaDragAndDropState GetDragAndDropState() const { return FDragAndDropState; }
    // Made on first need for the drag under way.
    TqaDragAndDropObject* GetDragAndDropObject();
    // Ends a drag (accepted or not) or a press that might have become one;
    // the object goes. Ignored while it runs.
    void FinishDragAndDrop(bool accepted);
    virtual void BeginDragAndDrop();
    // A drag between controls copies rather than moves: Ctrl is held.
    virtual bool IsCopyDragDrop();
    // The picture a drag of the control between controls shows (made on
    // first need for the drag under way); null without one.
    TDragImageList* GetDragImages() override;

    // --- font listeners, told in the order they were added
    void AddFontListener(IqaFontListener* listener);
    void RemoveFontListener(IqaFontListener* listener);

    // --- child components
    // Sets the component's control to this one (or to none); a control
    // that goes leaves its components without one.
    void AddChildComponent(TqaControlChildComponent* component);
    void RemoveChildComponent(TqaControlChildComponent* component);

    TNotifyEvent OnFocusChanged;

protected:
    void Paint() override;
    // With an automatic drag a left press is the control's own: its drag
    // starts once the mouse leaves the press's square (AfterMouseDown), not
    // at the press as the platform's does. A press on a graphic child still
    // goes to the child.
    void WndProc(TMessage& message) override;
    void Dispatch(TMessage& message) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    bool DoMouseWheel(TShiftState shift, int32_t wheelDelta, const TPoint& mousePos) override;
    void Resize() override;
    void CreateWnd() override;

    virtual void DoPaint();
    void Notification(TComponent* component, TOperation operation) override;
    // Shows the popup at the screen point: an IqaPopupMenu, or a platform
    // menu that pops up by itself (told it comes from this control); false
    // when nothing was shown.
    virtual bool DoShowPopupMenu(TComponent* menu, int32_t x, int32_t y);
    // The cursor over the point; by default the one the user set.
    virtual TCursor GetCurrentCursor(int32_t x, int32_t y);
    // The user set another cursor: it becomes the default.
    virtual void CursorChanged();
    // What the parent shows under the control where visual styles paint and
    // the control shows its parent's background (csParentBackground);
    // otherwise the client rectangle in the control's colour.
    virtual void EraseBackground(TCanvas& dc);
    virtual bool HasBackground() { return false; }
    // The control's ParentBackground changed since the last paint.
    virtual void ParentBackgroundChanged() {}
    // While the desktop composes: whether the platform's buffered painting
    // is used, and whether the control's picture is opaque by itself (else
    // the buffer is made so).
    virtual bool AllowsBufferedPaintOnGlass() { return true; }
    // By default what the control style says (csPaintBlackOpaqueOnGlass).
    virtual bool PaintsOpaqueOnGlass();
    // An invalidation also reaches the children the control shows through.
    virtual bool NeedsFullInvalidate() { return false; }
    // Whether a form designer lets the control have the mouse: while its own
    // drag runs or a button is pressed.
    virtual bool GetDesignHitTest(int32_t x, int32_t y, TShiftState shift);
    virtual void BeforeMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    // After a press was handled: the middle button starts the scrolling mode.
    virtual void AfterMouseDown(TMouseButton button, int32_t x, int32_t y);
    virtual void CancelMouseOperations();
    virtual bool CanFocusOnClick();
    virtual bool CanFocusOnClickAt(int32_t x, int32_t y);
    virtual bool MayFocus() { return true; }
    virtual bool AllowMouseDownWithoutFocus() { return false; }
    virtual bool AdjustMousePosOnFocus() { return true; }
    virtual void LookAndFeelChanged(TqaLookAndFeel* sender, TqaLookAndFeelValues changedValues);
    virtual void FocusChanged();
    // The control's own handler, then the listeners, then a repaint.
    virtual void FontChanged();
    // The colour changed (heard before the platform repaints), the text
    // or the visibility changed (heard after the platform's handling);
    // nothing here.
    virtual void ColorChanged() {}
    virtual void TextChanged() {}
    virtual void VisibleChanged() {}
    using TCustomControl::BoundsChanged;
    // After a resize, a metric change or a bar's showing: the bars again.
    virtual void BoundsChanged();
    virtual void ResetMouseState();

    // --- the control's own drag and drop
    // Whether a left press at the point may become a drag.
    virtual bool StartDragAndDrop(const TPoint&) { return false; }
    virtual void DragAndDrop(const TPoint& p, bool& accepted);
    virtual void EndDragAndDrop(bool accepted);
    virtual std::unique_ptr<TqaDragAndDropObject> CreateDragAndDropObject();
    virtual bool CancelDragAndDropOnCaptureLoss() { return true; }
    // No drag between controls while the control's own drag runs.
    virtual bool CanDrag(int32_t x, int32_t y);
    virtual bool AllowAutoDragAtDesignTime(int32_t, int32_t) { return true; }
    // A drag between controls begins: the control's own object (made here
    // when the platform's step made none), and its consent.
    void DoStartDrag(std::unique_ptr<TDragObject>& dragObject) override;
    virtual std::unique_ptr<TDragObject> CreateDragObject();
    // False ends the drag at once, without its object.
    virtual bool StartDrag(TDragObject*) { return true; }
    // The drag's images go with it.
    void DoEndDrag(TObject* target, int32_t x, int32_t y) override;
    // Whether a drag between controls shows a picture of the control's own
    // (then also over the control itself); its size, (0, 0) for none; and
    // the picture, drawn into the rectangle.
    virtual bool HasDragImages() { return false; }
    virtual TSize GetDragImagesSize() { return {0, 0}; }
    virtual void DrawDragImage(TqaCanvas*, const TRect&) {}
    // An instance of the class of the drag's images.
    virtual std::unique_ptr<TDragImageList> CreateDragImages();
    // The list at the picture's size, holding the picture (its transparent
    // colour left out) when the size is not empty.
    virtual void InitDragImages(TDragImageList* list);
    // A state set to none outside the finish resets the mouse state.
    void SetDragAndDropState(TqaDragAndDropState value);

    // --- scroll bars
    virtual bool HasScrollBars() { return true; }
    virtual TScrollStyle GetScrollBarStyle() { return ssBoth; }
    // A descendant calls SetScrollBarInfo for each bar from its content and
    // ClientBounds.
    virtual void InitScrollBarsParameters() {}
    // Whether the bar's units are pixels (two bars there only for each
    // other then both go).
    virtual bool IsPixelScrollBar(TScrollBarKind kind);
    virtual bool NeedsSizeGrip();
    virtual bool NeedsUpdateScrollBars();
    virtual bool AllowScrollContent(TqaDirection direction);
    virtual TqaMouseWheelScrollingKind GetMouseWheelScrollingKind();
    // A descendant moves its content and scrolls or invalidates its window.
    virtual void Scroll(TScrollBarKind kind, TScrollCode code, int32_t& pos);
    virtual void SetInternalControlsBounds();
    // Each visible bar's and the visible grip's window shown again as the
    // control stands, after each paint.
    virtual void UpdateInternalControlsState();
    // Whether the bars and the grip go above the control's other children
    // after each update.
    virtual bool NeedsInternalControlsOnTop() { return true; }
    virtual void BringInternalControlsToFront();

private:
    // The middle-button mode: a loop of its own until a button, Esc, the
    // middle button's release after a move, or the capture's loss.
    void ScrollContentByMouse();
    // The mode's own handling of a message; true when it is not dispatched.
    bool ScrollingContentMessage(TMessage& message);
    void UpdateScrollBarsMetrics();
    // The visibility worked out from hidden bars: the descendant states its
    // bars until nothing changes, for a few rounds at most.
    void CalculateScrollBarsVisibility();
    // Two pixel bars each there only because of the other: both go.
    void DropMutuallyDependentBars();
    TqaControlScrollBar* Bar(TScrollBarKind kind) const;
    void EnsureScrollBars();
    void RemoveScrollBars();
    TCanvas* PaintMessageCanvas(const TMessage& message, TRect& paintRect);
    void PaintInto(TCanvas* canvas, uint32_t paintMessage, intptr_t paintLParam);
    bool PaintOnGlass(TMessage& message);
    bool PaintOwnBuffer(TMessage& message);
    void CheckParentBackground();
    // This control's or a library parent's popup runs the key as a shortcut.
    bool IsPopupMenuShortCut(const TMessage& message);
    void ContextPopup(TMessage& message);
    void InvalidateWindow(TMessage& message);

    TqaControlBorderStyle FBorderStyle = qacbsNone;
    std::unique_ptr<TqaCanvas> FCanvas;
    std::unique_ptr<TqaScreenCanvas> FActiveCanvas;
    // An IqaPopupMenu; a platform menu is kept as the platform's.
    TComponent* FPopupMenuComponent = nullptr;
    TCursor FDefaultCursor = crDefault;
    bool FShowingCurrentCursor = false;
    bool FFocusOnClick = true;
    TqaKeys FKeys;
    std::unique_ptr<TqaLookAndFeel> FLookAndFeel;
    bool FMouseButtonPressed = false;
    TObject* FMouseCaptureObject = nullptr;
    TPoint FMouseDownPos;
    bool FPaintingOwnBuffer = false;
    bool FLastParentBackground = true;
    std::vector<TqaControlChildComponent*> FChildComponents;
    std::vector<IqaFontListener*> FFontListeners;
    std::unique_ptr<TDragImageList> FDragImages;
    std::unique_ptr<TqaDragAndDropObject> FDragAndDropObject;
    TCursor FDragAndDropPrevCursor = crDefault;
    TqaDragAndDropState FDragAndDropState = ddsNone;
    bool FFinishingDragAndDrop = false;
    bool FIsScrollingContent = false;
    TPoint FScrollingAnchor;
    bool FScrollingMoved = false;
    TqaDirection FScrollingDirection = dirNone;
    int32_t FScrollingSpeed = 1;
    int32_t FScrollingTicks = 0;

    std::unique_ptr<TqaControlScrollBar> FHScrollBar;
    std::unique_ptr<TqaControlScrollBar> FVScrollBar;
    std::unique_ptr<TqaSizeGrip> FSizeGrip;
    TScrollStyle FScrollBars = ssBoth;
    bool FCalculatingScrollBarsParams = false;
    bool FUpdatingScrollBars = false;
    bool FInitialHScrollBarVisible = false;
    bool FInitialVScrollBarVisible = false;
    bool FIsInitialScrollBarsParams = false;
    int32_t FScrollBarsLockCount = 0;
    bool FScrollBarsUpdateNeeded = false;
};

// The middle-button scrolling mode: the direction and speed (1 slowest ..
// 12 fastest, 0 in the neutral zone) of a cursor at p, screen coordinates,
// from the anchor with the bars that show; moved becomes true once p left
// the neutral zone. The zone is the anchor picture's square, across the
// whole screen in the direction no bar scrolls.
void CalculateScrollingDirection(const TPoint& anchor, const TPoint& p, bool horizontal, bool vertical,
                                 const TRect& screen, TqaDirection& direction, int32_t& speed, bool& moved);
// The mode's cursor: neutral for dirNone (which bars show), else the direction's.
TCursor ScrollingCursor(TqaDirection direction, bool horizontal, bool vertical);
constexpr int32_t qaScrollingAnchorSize = 29;
// The mode's timer (WM_TIMER on the control, every 20 ms).
constexpr uintptr_t qaScrollingTimerId = 0x7A51;
// The library's cursors in the screen's cursor table.
constexpr TCursor crqaDragCopy = 2100, crqaFullScroll = 2101, crqaHorScroll = 2102, crqaVerScroll = 2103,
                  crqaUpScroll = 2104, crqaRightScroll = 2105, crqaDownScroll = 2106, crqaLeftScroll = 2107,
                  crqaRemove = 2108, crqaVertSize = 2109, crqaHorzSize = 2110, crqaMultiDrag = 2111,
                  crqaNoDrop = 2112, crqaDrag = 2113, crqaColorPicker = 2114, crqaMultiDragCopy = 2115;
// The desktop's own hand pointer.
constexpr TCursor crqaHand = -2099;
// The library's cursors and the scrolling mode's anchor pictures, drawn by
// the library, registered under their QA_ names, the cursors also in the
// screen's cursor table.
void RegisterControlsResources();

// The anchor of the middle-button scrolling mode: a round window above
// the others that never takes the activation.
class TqaScrollingAnchorWindow : public TCustomControl {
    VELMIRA_CLASS(TqaScrollingAnchorWindow, TCustomControl)

public:
    // Centred on the screen point, with the picture of the bars that show.
    TqaScrollingAnchorWindow(const TPoint& anchor, bool horizontal, bool vertical);

protected:
    void CreateParams(TCreateParams& params) override;
    // The window is round: an ellipse one pixel larger than the picture.
    void CreateWnd() override;
    void Paint() override;

private:
    QString FPicture;
};

// A component that belongs to a control (not a child window): streams
// name the control as its parent component.
class TqaControlChildComponent : public TqaComponent {
    VELMIRA_CLASS(TqaControlChildComponent, TqaComponent)

public:
    explicit TqaControlChildComponent(TComponent* owner);
    // Owned by the control's owner when assignOwner, else by nobody.
    TqaControlChildComponent(TqaControl* control, bool assignOwner);
    ~TqaControlChildComponent() override;

    TqaControl* GetControl() const { return FControl; }
    virtual void SetControl(TqaControl* value) { FControl = value; }
    bool HasParent() const override { return FControl != nullptr; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* value) override;

protected:
    virtual void Initialize() {}

private:
    TqaControl* FControl = nullptr;
};

// Tells the listening controls when the system's scroll-bar metrics change
// (WM_SETTINGCHANGE for the non-client metrics), through a hidden window
// that exists while a control listens.
class TqaSettingsController : public TObject {
    VELMIRA_CLASS(TqaSettingsController, TObject)

public:
    TqaSettingsController() = default;
    ~TqaSettingsController() override;
    TqaSettingsController(const TqaSettingsController&) = delete;
    TqaSettingsController& operator=(const TqaSettingsController&) = delete;

    void AddListener(TqaControl* listener);
    void RemoveListener(TqaControl* listener);
    // WM_QAUPDATESCROLLBARS to every listed control with a window, in order.
    void NotifyListeners();
    TMessageWindowHandle GetWindow() const { return FWindow; }

protected:
    virtual void WndProc(TMessage& message);

private:
    std::vector<TqaControl*> FList;
    TMessageWindowHandle FWindow = 0;
};

// The one controller, made on first use.
TqaSettingsController* SettingsController();

// The library's message running the work threads handed to the main thread.
constexpr uint32_t WM_QASYNCHRONIZE = 32870;

// A hidden window that runs the work threads queued for the main thread
// when it hears WM_QASYNCHRONIZE. In a program (not a loaded library
// module, which this never is) that is all it does: the program's own loop
// already runs that work.
class TqaSystemController : public TqaMessageWindow {
    VELMIRA_CLASS(TqaSystemController, TqaMessageWindow)

protected:
    void WndProc(TMessage& message) override;
};

// The one system controller, from the library's start to its end.
TqaSystemController* SystemController();

// Window geometry; a null window answers the empty rectangle.
// The cursor's screen position.
TPoint GetMouseCursorPos();
// The corners of r from one window's client coordinates to the other's.
void MapWindowRect(TWinControl* source, TWinControl* dest, TRect& r);
// Between client coordinates, or between window coordinates.
void MapRectBetweenWindows(TWinControl* source, TWinControl* dest, const TRect& r, TRect& result,
                           bool clientCoordinates);
TPoint ClientToScreenPoint(TWinControl* window, const TPoint& p);
TRect GetWindowClientRect(TWinControl* window);
// The width of the window's left and top frame.
TPoint GetWindowClientOffset(TWinControl* window);
// The window's whole area on the screen, frame included.
TRect GetWindowScreenRect(TWinControl* window);
// The window's whole area at the origin.
TRect GetWindowSizeRect(TWinControl* window);
TRect GetControlWindowSizeRect(TWinControl* control);
