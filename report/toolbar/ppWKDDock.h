#pragma once
// Docks and dockable windows.
//
// A dock is a window aligned to one edge of its parent that holds dockable
// windows (toolbars) in rows: each window asks for a row and a position
// along it, and the dock turns the requests into actual rows, positions and
// sizes, growing or shrinking to the sum of its rows. A dockable window sits
// in a dock, floats in a small tool window of its own, or lies directly on
// a form; it owns the changes between these places, its docked and floating
// frames with their hit codes, its close button and double-click docking.
// Its content comes from the descendant (the toolbar).

#include "platform/ui/Forms.h"
#include "report/toolbar/ppWKDArrange.h"

#include <functional>
#include <memory>
#include <vector>

VELMIRA_ENUM(TppWKDockPosition, uint8_t, dpTop, dpBottom, dpLeft, dpRight)
using TppWKDockableTo = TSet<TppWKDockPosition, 8>;
VELMIRA_ENUM(TppWKDockBoundLine, uint8_t, blTop, blBottom, blLeft, blRight)
using TppWKDockBoundLines = TSet<TppWKDockBoundLine, 8>;
VELMIRA_ENUM(TppWKDockMode, uint8_t, dmCanFloat, dmCannotFloat, dmCannotFloatOrChangeDocks)
VELMIRA_ENUM(TppWKDragHandleStyle, uint8_t, dhDouble, dhNone, dhSingle)
VELMIRA_ENUM(TppWKFloatingMode, uint8_t, fmOnTopOfParentForm, fmOnTopOfAllForms)
VELMIRA_ENUM(TppWKDockableWindowStyle, uint8_t, wkdsResizeEightCorner, wkdsResizeClipCursor)
using TppWKDockableWindowStyles = TSet<TppWKDockableWindowStyle, 8>;
VELMIRA_ENUM(TppWKSizeHandle, uint8_t, twshLeft, twshRight, twshTop, twshTopLeft, twshTopRight, twshBottom,
             twshBottomLeft, twshBottomRight)

// Hit codes of the frames: the docked frame (drag handle), the close
// button, the floating caption.
constexpr intptr_t HT_WK_DRAG = 2000, HT_WK_CLOSE = 2001, HT_WK_CAPTION = 2002;

class TppWKCustomDockableWindow;
class TppWKFloatingWindowParent;
class TppIniStorage;

// Stored positions of dockable windows: the reader answers a value stored
// for a window (by its name) or the default, the writer stores one;
// ExtraData passes through to them untouched.
using TppWKReadIntProc = std::function<int32_t(const QString& toolbarName, const QString& value,
                                               int32_t defaultValue, void* extraData)>;
using TppWKReadStringProc = std::function<QString(const QString& toolbarName, const QString& value,
                                                  const QString& defaultValue, void* extraData)>;
using TppWKWriteIntProc =
    std::function<void(const QString& toolbarName, const QString& value, int32_t data, void* extraData)>;
using TppWKWriteStringProc =
    std::function<void(const QString& toolbarName, const QString& value, const QString& data, void* extraData)>;
struct TppWKReadPositionData {
    TppWKReadIntProc ReadIntProc;
    TppWKReadStringProc ReadStringProc;
    void* ExtraData = nullptr;
};
struct TppWKWritePositionData {
    TppWKWriteIntProc WriteIntProc;
    TppWKWriteStringProc WriteStringProc;
    void* ExtraData = nullptr;
};

// A shared background behind a dock and its toolbars (none is built here).
class TppWKBasicBackground : public TComponent {
    VELMIRA_CLASS(TppWKBasicBackground, TComponent)

public:
    using TComponent::TComponent;

    virtual void PaintBackground(TCanvas& canvas, const TRect& rect) = 0;
    virtual void RegisterChangeHandler(std::function<void()> handler) = 0;
    virtual void SystemColorsChanged() = 0;
    virtual void UnregisterChangeHandler() = 0;
    virtual bool HasBackground() = 0;
};

class TppWKDock : public TCustomControl {
    VELMIRA_CLASS(TppWKDock, TCustomControl)

public:
    explicit TppWKDock(TComponent* owner);
    ~TppWKDock() override;

    TppWKDockPosition GetPosition() const { return FPosition; }
    // EInvalidOperation while the dock holds controls.
    void SetPosition(TppWKDockPosition value);
    bool GetAllowDrag() const { return FAllowDrag; }
    void SetAllowDrag(bool value);
    const TppWKDockBoundLines& GetBoundLines() const { return FBoundLines; }
    void SetBoundLines(const TppWKDockBoundLines& value);
    TppWKBasicBackground* GetBackground() const { return FBackground; }
    void SetBackground(TppWKBasicBackground* value);
    bool GetBackgroundOnToolbars() const { return FBkgOnToolbars; }
    void SetBackgroundOnToolbars(bool value);
    bool GetFixAlign() const { return FFixAlign; }
    void SetFixAlign(bool value);
    bool GetLimitToOneRow() const { return FLimitToOneRow; }
    void SetLimitToOneRow(bool value) { FLimitToOneRow = value; }
    bool GetCommitNewPositions() const { return FCommitNewPositions; }
    void SetCommitNewPositions(bool value) { FCommitNewPositions = value; }
    bool GetDragCanSplit() const { return FDragCanSplit; }
    bool GetDragSplitting() const { return FDragSplitting; }
    void SetDragSplitting(bool value) { FDragSplitting = value; }
    TppWKCustomDockableWindow* GetDragToolbar() const { return FDragToolbar; }
    void SetDragToolbar(TppWKCustomDockableWindow* value) { FDragToolbar = value; }
    void SetDragCanSplit(bool value) { FDragCanSplit = value; }
    int32_t GetNonClientWidth() const { return FNonClientWidth; }
    int32_t GetNonClientHeight() const { return FNonClientHeight; }
    int32_t GetToolbarCount() const { return static_cast<int32_t>(DockVisibleList.size()); }
    TppWKCustomDockableWindow* GetToolbars(int32_t index) const;
    bool IsVertical() const { return FPosition == dpLeft || FPosition == dpRight; }

    virtual bool AcceptsToolbars(TppWKCustomDockableWindow* window);
    virtual void PaintBackground(TCanvas& canvas, const TRect& rect);
    virtual bool IsBackgroundShown();
    virtual void ArrangeToolbars();

    void BeginUpdate();
    void EndUpdate();
    int32_t GetHighestRow(bool highestEffective) const;
    int32_t GetCurrentRowSize(int32_t row, bool& fullSize) const;
    int32_t GetMinRowSize(int32_t row, const TppWKCustomDockableWindow* exclude) const;
    int32_t GetRowAtOffset(int32_t offset) const;
    void UpdateDockList(bool inserting, TppWKCustomDockableWindow* bar);
    void UpdateVisibleList(TppWKCustomDockableWindow* bar, bool forceRemove);
    void AdoptEffectivePositions();
    // The client length along the rows.
    int32_t DockLength() const;

    std::function<void(TObject* sender, bool inserting, TppWKCustomDockableWindow* bar)> OnInsertRemoveBar;
    std::function<void(TObject* sender, TppWKCustomDockableWindow* bar, bool& accept)> OnRequestDock;

    std::vector<TppWKCustomDockableWindow*> DockList;
    std::vector<TppWKCustomDockableWindow*> DockVisibleList;

    void SetParent(TWinControl* value) override;
    // The background is drawn over the dock's parent as a whole, so that
    // the dock and its toolbars show one continuous picture: the parent's
    // client area seen from a surface whose 0,0 lies at that screen point.
    TRect BackgroundRect(const TPoint& surfaceOrigin) const;
    // The dock's background shows through its toolbars too.
    bool ShowsBackgroundOnToolbars();
    // Repaints the dock and its visible toolbars.
    void InvalidateBackground();

protected:
    void Dispatch(TMessage& message) override;
    void Paint() override;
    // A dock moved over a background shows another part of it.
    void BoundsChanged(const TRect& oldBounds) override;
    void AlignControls(TControl* control, TRect& rect) override;
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void ResizeTo(int32_t thickness);
    bool IsVisibleChild(const TppWKCustomDockableWindow* bar) const;
    // Offers a key message to the floating menu windows of the dock; true
    // when one took it.
    bool RelayToFloatingWindows(TMessage& message);

    TppWKDockPosition FPosition = dpTop;
    bool FAllowDrag = true;
    TppWKDockBoundLines FBoundLines;
    TppWKBasicBackground* FBackground = nullptr;
    bool FBkgOnToolbars = true;
    bool FDragCanSplit = false;
    bool FDragSplitting = false;
    TppWKCustomDockableWindow* FDragToolbar = nullptr;
    bool FFixAlign = false;
    bool FCommitNewPositions = false;
    bool FLimitToOneRow = false;
    int32_t FDisableArrangeToolbars = 0;
    bool FArrangeToolbarsNeeded = false;
    int32_t FNonClientWidth = 0;
    int32_t FNonClientHeight = 0;
};

// The dock type a layout follows: 0 not docked, 1 floating, 2 top or
// bottom, 3 left or right.
int DockTypeFor(const TppWKDock* dock, bool floating);

class TppWKCustomDockableWindow : public TCustomControl {
    VELMIRA_CLASS(TppWKCustomDockableWindow, TCustomControl)

public:
    explicit TppWKCustomDockableWindow(TComponent* owner);
    ~TppWKCustomDockableWindow() override;

    // --- Place
    TppWKDock* GetCurrentDock() const { return FCurrentDock; }
    void SetCurrentDock(TppWKDock* value);
    bool GetDocked() const { return FDocked; }
    bool GetFloating() const { return FFloating; }
    // True floats the window over its host form (EInvalidOperation without
    // one); False puts it on its host form.
    void SetFloating(bool value);
    TppWKFloatingWindowParent* GetFloatParent() const { return FFloatParent; }
    const TPoint& GetFloatingPosition() const { return FFloatingPosition; }
    void SetFloatingPosition(const TPoint& value);
    int32_t GetDockPos() const { return FDockPos; }
    void SetDockPos(int32_t value);
    int32_t GetDockRow() const { return FDockRow; }
    void SetDockRow(int32_t value);
    int32_t GetEffectiveDockPos() const { return FEffectiveDockPos; }
    int32_t GetEffectiveDockRow() const { return FEffectiveDockRow; }
    TppWKDock* GetLastDock() const { return FLastDock; }
    void SetLastDock(TppWKDock* value);
    TppWKDock* GetDefaultDock() const { return FDefaultDock; }
    void SetDefaultDock(TppWKDock* value);
    int32_t GetCurrentSize() const { return FCurrentSize; }
    void SetCurrentSize(int32_t value) { FCurrentSize = value; }
    int32_t GetLastRowSize() const { return FLastRowSize; }
    bool GetInsertRowBefore() const { return FInsertRowBefore; }
    void SetInsertRowBefore(bool value) { FInsertRowBefore = value; }
    // The form the window floats over or lies on.
    TForm* HostForm() const;

    // --- Options
    bool GetAutoResize() const { return FAutoResize; }
    void SetAutoResize(bool value);
    bool GetCloseButton() const { return FCloseButton; }
    void SetCloseButton(bool value);
    bool GetCloseButtonWhenDocked() const { return FCloseButtonWhenDocked; }
    void SetCloseButtonWhenDocked(bool value);
    bool GetDblClickUndock() const { return FDblClickUndock; }
    void SetDblClickUndock(bool value) { FDblClickUndock = value; }
    TppWKDockableTo GetDockableTo() const { return FDockableTo; }
    void SetDockableTo(const TppWKDockableTo& value) { FDockableTo = value; }
    TppWKDockMode GetDockMode() const { return FDockMode; }
    void SetDockMode(TppWKDockMode value) { FDockMode = value; }
    TppWKDragHandleStyle GetDragHandleStyle() const { return FDragHandleStyle; }
    void SetDragHandleStyle(TppWKDragHandleStyle value);
    TppWKFloatingMode GetFloatingMode() const { return FFloatingMode; }
    void SetFloatingMode(TppWKFloatingMode value)
    {
        FFloatingMode = value;
        UpdateVisibility();
    }
    // Over all forms the floating window stays topmost while the window is
    // enabled; over its form it is topmost exactly when that form is.
    bool FloatingTopmost() const;
    bool GetFullSize() const { return FFullSize; }
    void SetFullSize(bool value);
    bool GetResizable() const { return FResizable; }
    // The floating frame takes the sizing border or loses it at once.
    void SetResizable(bool value);
    bool GetShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool value);
    bool GetSmoothDrag() const { return FSmoothDrag; }
    void SetSmoothDrag(bool value) { FSmoothDrag = value; }
    bool GetStretch() const { return FStretch; }
    void SetStretch(bool value);
    bool GetUseLastDock() const { return FUseLastDock; }
    void SetUseLastDock(bool value);
    const TppWKDockableWindowStyles& GetDockableWindowStyles() const { return FDockableWindowStyles; }
    void SetDockableWindowStyles(const TppWKDockableWindowStyles& value) { FDockableWindowStyles = value; }
    bool GetHideWhenInactive() const { return FHideWhenInactive; }
    void SetHideWhenInactive(bool value)
    {
        FHideWhenInactive = value;
        UpdateVisibility();
    }
    bool GetActivateParent() const { return FActivateParent; }
    void SetActivateParent(bool value) { FActivateParent = value; }
    // bsSingle draws the docked frame raised; any other style a flat frame.
    TFormBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle value);

    // --- Frames
    int32_t NonClientWidth();
    int32_t NonClientHeight();
    int32_t DragHandleSize() const;
    void GetDockedNCArea(TPoint& topLeft, TPoint& bottomRight, bool leftRight) const;
    void GetFloatingNCArea(TPoint& topLeft, TPoint& bottomRight) const;
    void AddDockedNCAreaToSize(TPoint& size, bool leftRight) const;
    void AddFloatingNCAreaToSize(TPoint& size) const;
    virtual TPoint GetFloatingBorderSize() const;
    bool IsMovable() const;

    // --- Arrangement
    void BeginUpdate();
    void EndUpdate();
    void ArrangeContent();
    void MoveOnScreen(bool onlyIfFullyOffscreen);
    // The interactive loops: drag the window, size it while floating.
    void BeginMoving(int32_t initX, int32_t initY);
    void BeginSizing(TppWKSizeHandle handle);
    void AddDockForm(TForm* form);
    void RemoveDockForm(TForm* form);
    const std::vector<TForm*>& DockForms() const { return FDockForms; }
    // Double click: float a docked window, dock a floating one.
    void DoubleClickDock();
    // A press on the floating window: it comes to the top without taking
    // the activation; over its form, with ActivateParent, the form becomes
    // the active window.
    void FloatingWindowPressed();
    // Closes through OnCloseQuery (may refuse), hides and fires OnClose.
    void CloseByButton();
    // Shows or hides the floating window as the window's own visibility,
    // its host form and the program's activation say, and draws its caption
    // inactive while another program is active (unless it hides then).
    void UpdateVisibility();
    bool GetInactiveCaption() const { return FInactiveCaption; }
    bool GetCloseButtonDown() const { return FCloseButtonDown; }
    // The mouse rests on the docked close button (drawn raised).
    bool GetCloseButtonHover() const { return FCloseButtonHover; }

    // --- Operations the content supplies
    virtual TPoint DockedFrameSize();
    virtual bool AcceptsDock(TppWKDock* dock);
    // On a visible child that takes its own clicks: a press there does not
    // move the window.
    virtual bool PointOverChild(const TPoint& point);
    // A child the window's own press goes through, as if it were not there.
    virtual bool ChildIsClickThrough(TControl* control);
    // Runs once loading has placed the window, before it arranges.
    virtual void LoadedHook();
    virtual TPoint CalcArrangedSize(bool moveItems, int previousDockType, TppWKDock* dockingTo, bool floating) = 0;
    virtual TPoint BaseClientSize() = 0;
    virtual int32_t MinShrunkSize();
    virtual void FloatingSizeLimits(int32_t& minWidth, int32_t& minHeight, int32_t& maxWidth, int32_t& maxHeight);
    virtual TppWKShrinkMode EffectiveShrinkMode();
    virtual void SizingStarted(TppWKSizeHandle handle);
    virtual void SizingTracked(TRect& newRect, const TRect& initialRect);
    virtual void SizingAccepted();
    virtual void SizingEnded();
    // Values of the window's own beside its stored place: read before the
    // window is placed, done once every window of the owner is placed, and
    // written after the place (nothing here).
    virtual void ReadPositionData(const TppWKReadPositionData& data);
    virtual void DoneReadingPositionData(const TppWKReadPositionData& data);
    virtual void WritePositionData(const TppWKWritePositionData& data);
    virtual void DockChangingHidden(bool floating, TppWKDock* dockingTo);

    std::function<void(TObject*)> OnClose;
    std::function<void(TObject*, bool& canClose)> OnCloseQuery;
    std::function<void(TObject*)> OnDockChanged;
    std::function<void(TObject* sender, bool floating, TppWKDock* dockingTo)> OnDockChanging;
    // As OnDockChanging, once the change is under way (both docks hold
    // their arrangement until it is done).
    std::function<void(TObject* sender, bool floating, TppWKDock* dockingTo)> OnDockChangingHidden;
    std::function<void(TObject*)> OnMove;
    std::function<void(TObject*)> OnRecreated;
    std::function<void(TObject*)> OnRecreating;
    std::function<void(TObject*)> OnVisibleChanged;

    // Live dragging in progress (the floating window stays while docked).
    bool FSmoothDragging = false;
    // Bounds being set by the framework (not a user's resize).
    int32_t FUpdatingBounds = 0;
    bool FArrangeNeeded = false;

    void SetParent(TWinControl* value) override;
    void SetVisible(bool value) override;
    void SetEnabled(bool value) override;
    // At design time moving a docked window picks the row under its middle
    // and the position along the row.
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    // The dock holds the size of a docked window and the frame that of a
    // floating one: the size is stored only for a window on a form.
    bool IsSizeStored() const { return !FDocked && !FFloating; }
    // The current dock is the window's place; the last one is stored only
    // for a window away from every dock.
    bool IsLastDockStored() const { return !FCurrentDock; }

protected:
    void DefineProperties(TFiler* filer) override;
    // A docked window moved over its dock's background shows another part
    // of it: repainted whole (the platform's buffered painting keeps it
    // free of flicker).
    void BoundsChanged(const TRect& oldBounds) override;
    // A window stored on a form at design time and loaded floating has form
    // coordinates: they become screen coordinates on loading.
    void Loaded() override;
    void WndProc(TMessage& message) override;
    void Dispatch(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;
    virtual void DrawDockedNCArea(TCanvas& canvas);
    // The frame the window floats in (a themed window brings a themed one).
    virtual TppWKFloatingWindowParent* CreateFloatingParent(TForm* form);
    TRect DockedCloseButtonBox() const;
    // The cursor is over the docked drag handle (the four-way move cursor).
    bool OverDragHandle() const;
    void SetCloseButtonHover(bool value);

private:
    friend class TppWKDock;
    friend class TppWKFloatingWindowParent;
    void TrackCloseButton(bool floating);
    void UpdateFloatingWindow();
    bool FloatingWindowShouldShow() const;

    bool FAutoResize = true;
    bool FDblClickUndock = true;
    int32_t FDockPos = -1;
    int32_t FDockRow = 0;
    int32_t FEffectiveDockPos = 0;
    int32_t FEffectiveDockRow = -1;
    bool FDocked = false;
    TppWKDock* FCurrentDock = nullptr;
    TppWKDock* FDefaultDock = nullptr;
    TppWKDock* FLastDock = nullptr;
    int32_t FCurrentSize = 0;
    bool FFloating = false;
    bool FActivateParent = true;
    bool FHideWhenInactive = true;
    bool FCloseButton = true;
    bool FCloseButtonWhenDocked = false;
    bool FFullSize = false;
    bool FResizable = true;
    bool FShowCaption = true;
    bool FStretch = false;
    bool FUseLastDock = true;
    TFormBorderStyle FBorderStyle = bsSingle;
    TppWKDockMode FDockMode = dmCanFloat;
    TppWKDragHandleStyle FDragHandleStyle = dhSingle;
    TppWKDockableTo FDockableTo{dpTop, dpBottom, dpLeft, dpRight};
    TppWKFloatingMode FFloatingMode = fmOnTopOfParentForm;
    bool FSmoothDrag = true;
    TppWKDockableWindowStyles FDockableWindowStyles{wkdsResizeEightCorner, wkdsResizeClipCursor};
    int32_t FLastRowSize = 0;
    bool FInsertRowBefore = false;
    int32_t FDisableArrange = 0;
    TPoint FFloatingPosition;
    std::vector<TForm*> FDockForms;
    bool FCloseButtonDown = false;
    TppWKFloatingWindowParent* FFloatParent = nullptr;
    bool FChangingParent = false;
    bool FInactiveCaption = false;
    bool FCloseButtonHover = false;
    bool FSavedAtRunTime = false;
};

// The small tool window a floating dockable window lives in: a frame, a
// caption with a close button, sizing edges; above its host form, out of
// the task list, shown without taking the activation.
class TppWKFloatingWindowParent : public TCustomControl {
    VELMIRA_CLASS(TppWKFloatingWindowParent, TCustomControl)

public:
    TppWKFloatingWindowParent(TppWKCustomDockableWindow* window, TForm* parentForm);
    ~TppWKFloatingWindowParent() override;

    TForm* GetParentForm() const { return FParentForm; }
    TppWKCustomDockableWindow* GetDockableWindow() const { return FDockableWindow; }
    // The caption and close button rectangles, in window coordinates.
    TRect CaptionRect() const;
    TRect CloseButtonRect() const;
    bool GetCloseButtonDown() const { return FCloseButtonDown; }
    void SetCloseButtonDown(bool value);
    // Sizes itself around the hosted window's size.
    void FitContent(const TPoint& contentSize);
    // Owner (none: above all forms) and topmost state, changed only when
    // they differ.
    void SetOrder(TForm* owner, bool topmost);
    bool GetTopmost() const { return FTopmost; }

protected:
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;
    // Moving it moves the hosted window on the screen (OnMove).
    void BoundsChanged(const TRect& oldBounds) override;

    // The frame, caption and close button, in window coordinates.
    virtual void PaintFrame(TCanvas& canvas);

private:
    intptr_t HitTest(const TPoint& windowPoint) const;

    bool FCloseButtonDown = false;
    bool FTopmost = false;
    TppWKCustomDockableWindow* FDockableWindow;
    TForm* FParentForm;
    TForm* FOwnerForm;
};

// The places of the owner's named dockable windows, each under its name:
// "Visible", "DockedTo" (the dock's name, empty while floating), "DockRow",
// "DockPos", "FloatLeft" and "FloatTop", then the window's own values.
// Loading places every window (one the owner has no such dock for, or
// that may not float, stays), brings floating windows back on screen and
// then tells each that reading is done.
void ppWKCustomSavePositions(TComponent* owner, const TppWKWritePositionData& data);
void ppWKCustomLoadPositions(TComponent* owner, const TppWKReadPositionData& data);
// The same in the library's settings storage, a section a window: the
// prefix, then the window's name.
void ppWKIniSavePositions(TComponent* owner, TppIniStorage& storage, const QString& sectionPrefix);
void ppWKIniLoadPositions(TComponent* owner, TppIniStorage& storage, const QString& sectionPrefix);

// The small caption's height of floating windows.
constexpr int32_t ppWKSmallCaptionHeight = 17;
