#pragma once
// The application object, forms, the screen and the hint window.
//
// A form is a top-level window (TWinControl) with a caption, a border
// style, a place on the screen, an active control and a modal loop. The
// form runs the keyboard interface of a dialog: Tab and Shift+Tab move the
// focus in tab order, the arrow keys among the controls of the focused
// control's parent (both only when the focused control does not want the
// key, WM_GETDLGCODE), Enter and Escape reach the default and cancel
// buttons (CM_DIALOGKEY), accelerator characters their controls
// (CM_DIALOGCHAR), and with KeyPreview the form's key events see every key
// before the focused control.
//
// TApplication runs the event loop, shows exceptions that reach it
// (through the dialog seam, Dialogs.h), shows hints, and drains the calls
// that worker threads hand to the main thread.

#include "platform/ui/Controls.h"

#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QApplication;
class QTimer;
class TIcon;
class QTranslator;

VELMIRA_ENUM(TFormBorderStyle, uint8_t, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin)
VELMIRA_ENUM(TBorderIcon, uint8_t, biSystemMenu, biMinimize, biMaximize, biHelp)
using TBorderIcons = TSet<TBorderIcon, 8>;
VELMIRA_ENUM(TFormStyle, uint8_t, fsNormal, fsStayOnTop)
// Where a form goes when it is first shown: where its Left and Top say
// (poDesigned), where the window system puts it (poDefault), centred on
// the screen, the desktop, the main form or the owner form (the main form
// when the owner is none).
VELMIRA_ENUM(TPosition, uint8_t, poDesigned, poDefault, poScreenCenter, poDesktopCenter, poMainFormCenter,
             poOwnerFormCenter)
VELMIRA_ENUM(TCloseAction, uint8_t, caNone, caHide, caFree, caMinimize)
VELMIRA_ENUM(TWindowState, uint8_t, wsNormal, wsMinimized, wsMaximized)

// How a window was last placed: its show state (SW_SHOWNORMAL,
// SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED) and the rectangle it has when shown
// normally, which it keeps while maximised or minimised.
constexpr uint32_t SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3;
struct TWindowPlacement {
    uint32_t ShowCmd = SW_SHOWNORMAL;
    TRect NormalPosition;
};

class TForm : public TWinControl {
    VELMIRA_CLASS(TForm, TWinControl)

public:
    // Hidden, 320 x 240 client pixels, button-face colour, Tahoma 8.
    explicit TForm(TComponent* owner);
    ~TForm() override;

    // Fires OnCreate; CreateForm calls it once the form is built. Forms
    // made otherwise call it themselves.
    virtual void AfterConstruction();
    // Fires OnDestroy (once) while the whole form still exists; freeing the
    // form, its destructor and the application's shutdown call it.
    void BeforeDestruction() override;

    TCanvas* GetCanvas() const { return FCanvas.get(); }
    void SetParent(TWinControl* value) override;

    TFormBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle value);
    const TBorderIcons& GetBorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(const TBorderIcons& value);
    TFormStyle GetFormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle value);
    TPosition GetPosition() const { return FPosition; }
    void SetPosition(TPosition value) { FPosition = value; }
    TWindowState GetWindowState() const;
    void SetWindowState(TWindowState value);
    TWindowPlacement GetWindowPlacement() const;
    // Takes the normal rectangle, then the show state.
    void SetWindowPlacement(const TWindowPlacement& value);
    // The window's icon; an empty one leaves the window system's.
    TIcon* GetIcon() const { return FIcon.get(); }
    // Copies the icon (none empties it).
    void SetIcon(TIcon* value);
    // The form this one stays above (none: the window system decides).
    TForm* GetPopupParent() const { return FPopupParent; }
    void SetPopupParent(TForm* value);
    bool GetKeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool value) { FKeyPreview = value; }
    // The window is the active one.
    bool GetActive() const { return FActive; }
    // Makes an inactive form the active window (its active control takes
    // the focus); EInvalidOperation for a hidden or disabled form.
    void SetFocus() override;

    // The control that has (or gets, when the form is activated) the focus.
    TWinControl* GetActiveControl() const { return FActiveControl; }
    // EInvalidOperation for a control of another form or one that cannot
    // take the focus.
    void SetActiveControl(TWinControl* control);
    // Gives the control the focus when the form is active, or when it next
    // becomes active.
    void FocusControl(TWinControl* control);
    // The focus left for control (or, when removing, a control inside it is
    // going away): the form itself takes it.
    void DefocusControl(TControl* control, bool removing);
    // Called when a window of the form got the focus: CM_EXIT and OnExit
    // for the controls it leaves, CM_ENTER and OnEnter for those it enters
    // (outermost first), then CM_FOCUSCHANGED to every control.
    void SetFocusedControl(TWinControl* control);

    void SetVisible(bool value) override;
    // Closes the form: a modal form ends with mrCancel; another asks
    // CloseQuery, then OnClose with caHide, and hides, frees (caFree, later)
    // or minimises; closing the main form terminates the application.
    void Close();
    virtual bool CloseQuery();
    // Shows the form and runs a modal loop until ModalResult is set (by
    // code, a button, Close or the application terminating), CloseQuery and
    // OnClose agree, then hides it. EInvalidOperation for a visible form.
    virtual TModalResult ShowModal();
    TModalResult GetModalResult() const { return FModalResult; }
    // Ends a running modal loop with that result.
    void SetModalResult(TModalResult value) { FModalResult = value; }
    bool GetModal() const { return FModal; }
    // Frees the form once the current event has been handled.
    void Release();

    std::function<void(TObject*)> OnCreate;
    std::function<void(TObject*)> OnDestroy;
    std::function<void(TObject*)> OnShow;
    std::function<void(TObject*)> OnHide;
    std::function<void(TObject*)> OnActivate;
    std::function<void(TObject*)> OnDeactivate;
    std::function<void(TObject*)> OnPaint;
    std::function<void(TObject*, TCloseAction&)> OnClose;
    std::function<void(TObject*, bool&)> OnCloseQuery;

protected:
    void CreateParams(TCreateParams& params) override;
    // The window takes the form's icon.
    void CreateWnd() override;
    void Dispatch(TMessage& message) override;
    void PaintWindow(TCanvas& dc) override;
    void BoundsChanged(const TRect& oldBounds) override;
    void Notification(TComponent* component, TOperation operation) override;
    virtual void Paint();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& action);
    virtual void Activate();
    virtual void Deactivate();

private:
    void DialogKey(TMessage& message);
    void ApplyPosition();
    void ActivateNextForm();
    bool CloseModal();
    void SetWindowFocus();
    void ApplyIcon();

    std::unique_ptr<TControlCanvas> FCanvas;
    std::unique_ptr<TIcon> FIcon;
    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
    TFormStyle FFormStyle = fsNormal;
    TPosition FPosition = poDesigned;
    bool FKeyPreview = false;
    bool FActive = false;
    bool FShown = false;
    bool FModal = false;
    bool FCreated = false;
    bool FDestroyed = false;
    TModalResult FModalResult = mrNone;
    TWinControl* FActiveControl = nullptr;
    TWinControl* FFocusedControl = nullptr;
    TRect FNormalBounds;
    TForm* FPopupParent = nullptr;
};

// The form the control lies on (the topmost parent when that is a form).
TForm* GetParentForm(const TControl* control);

// What CM_HINTSHOW lets a control change before its hint shows: the text,
// where it goes (screen), its width limit, the area (client coordinates of
// the control) the mouse may move in without hiding it, and how long it
// stays (milliseconds).
struct THintInfo {
    TControl* HintControl = nullptr;
    TPoint HintPos;
    int32_t HintMaxWidth = 0;
    TColor HintColor = clInfoBk;
    TRect CursorRect;
    TPoint CursorPos;
    int32_t HideTimeout = 0;
    QString HintStr;
};

// The small window that shows a hint: info-background colour, a thin frame
// and the text.
class THintWindow : public TCustomControl {
    VELMIRA_CLASS(THintWindow, TCustomControl)

public:
    explicit THintWindow(TComponent* owner);

    // The screen rectangle (at 0, 0) the text needs, wrapped at maxWidth.
    virtual TRect CalcHintRect(int32_t maxWidth, const QString& hint);
    // Shows the text in the rectangle (screen coordinates).
    virtual void ActivateHint(const TRect& rect, const QString& hint);
    void ReleaseHandle() { SetVisible(false); }

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
};

// A message as the event loop hands it out: the window it is for, the
// message and where the mouse was (screen).
struct TMsg {
    TWinControl* Control = nullptr;
    uint32_t Message = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    TPoint Pt;
};

class TApplication : public TComponent {
    VELMIRA_CLASS(TApplication, TComponent)

public:
    // Starts the Qt application; one per process, reached through Application().
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // The application's name in message boxes and exception boxes.
    const QString& GetTitle() const { return FTitle; }
    void SetTitle(const QString& value);
    // The first form created through CreateForm.
    TForm* GetMainForm() const { return FMainForm; }

    // Creates a form the application owns; the first one becomes the main form.
    template <class T> T* CreateForm()
    {
        auto* form = new T(this);
        if (!FMainForm)
            FMainForm = form;
        form->AfterConstruction();
        return form;
    }

    // Shows the main form and runs the event loop until Terminate (or the
    // main form closing); returns the exit code. What settings were kept
    // after the end began are written then, and what of them is lost told.
    int Run();
    // Ends the event loop. First, while the windows are still on screen,
    // writes the settings changes still kept unwritten and tells in a
    // message box, over the active window, those it could not write, lost:
    // once the loop is told to end, Qt closes every window.
    void Terminate();
    bool GetTerminated() const { return FTerminated; }
    // Handles the pending events and the calls threads handed over.
    void ProcessMessages();
    // Waits for events and handles them (one turn of a modal loop).
    void HandleMessage();

    // Shows what went wrong: OnException when set, else ShowException.
    // EAbort is silent. Called in a catch block, or with the exception.
    void HandleException(TObject* sender);
    void HandleException(std::exception_ptr error, TObject* sender);
    // The default exception box: the message (with a full stop added when
    // it ends in a letter or digit), the application's title, an error icon.
    void ShowException(const Exception& error);

    // Hints.
    bool GetShowHint() const { return FShowHint; }
    // Hints of items with a shortcut name the shortcut: "Hint (Ctrl+S)".
    bool GetHintShortCuts() const { return FHintShortCuts; }
    void SetHintShortCuts(bool value) { FHintShortCuts = value; }
    void SetShowHint(bool value);
    int32_t GetHintPause() const { return FHintPause; }
    void SetHintPause(int32_t value) { FHintPause = value; }
    int32_t GetHintShortPause() const { return FHintShortPause; }
    void SetHintShortPause(int32_t value) { FHintShortPause = value; }
    int32_t GetHintHidePause() const { return FHintHidePause; }
    void SetHintHidePause(int32_t value) { FHintHidePause = value; }
    // The long hint of what is under the mouse; setting it fires OnHint, or
    // without a handler offers it to the forms' controls (CM_HINTACTION).
    const QString& GetHint() const { return FHint; }
    void SetHint(const QString& value);
    // Hides the hint; the next mouse move starts over.
    void CancelHint();
    // The hint window while a hint shows, else null.
    THintWindow* GetHintWindow() const;
    // Every mouse move over a control passes here, and every mouse leave.
    void HintMouseMessage(TControl* control, const TMessage& message);
    void HintMouseLeave(TControl* control);
    // A control is going away: forget it.
    void ControlDestroying(TControl* control);
    // OnMessage and the hint rules for one input message before it is
    // dispatched; true when it was handled.
    bool PreProcessMessage(TMsg& msg);

    std::function<void(TObject*, const Exception&)> OnException;
    std::function<void(TObject*)> OnHint;
    std::function<void(TMsg&, bool&)> OnMessage;

    // Hooks that see the application's notifications (CM_APPKEYDOWN) in the
    // order they were added, each under its owner's key; the first that
    // answers true handles the message.
    void HookMainWindow(const void* key, std::function<bool(TMessage&)> hook);
    void UnhookMainWindow(const void* key);
    bool CallMainWindowHooks(TMessage& message);
    // Work done whenever the event queue runs empty (the idle update of
    // actions), each under its owner's key.
    void AddIdleHandler(const void* key, std::function<void()> handler);
    void RemoveIdleHandler(const void* key);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void ShowHintNow();
    // The settings' last write, and the message naming what it lost.
    void WriteKeptSettings();

    std::unique_ptr<QApplication> FApp;
    // Qt's own texts in the user's language, while the application runs.
    std::unique_ptr<QTranslator> FQtTranslation;
    QString FTitle;
    TForm* FMainForm = nullptr;
    bool FTerminated = false;
    bool FShowHint = true;
    bool FHintShortCuts = true;
    int32_t FHintPause = 500;
    int32_t FHintShortPause = 50;
    int32_t FHintHidePause = 2500;
    QString FHint;
    TControl* FHintControl = nullptr;
    TRect FHintCursorRect;
    THintWindow* FHintWindow = nullptr;
    std::unique_ptr<QTimer> FHintTimer;
    std::unique_ptr<QTimer> FHintHideTimer;
    std::vector<std::pair<const void*, std::function<bool(TMessage&)>>> FMainWindowHooks;
    std::vector<std::pair<const void*, std::function<void()>>> FIdleHandlers;
    bool FInIdle = false;
    void RunIdleHandlers();
};

// The running application object, null before it is made.
TApplication* Application();

// Routines run once at the program's end, when the Qt application object
// goes: the finalization of the units that set up process-wide state. The
// latest added runs first, as units finalize in the reverse order of their
// start; a routine added again keeps its first place and runs once.
void AddFinalization(void (*routine)());
// Runs the added routines and forgets them; the program's end calls it.
void RunFinalizations();
// Builds a form with an owner and fires its OnCreate.
template <class T> T* CreateForm(TComponent* owner)
{
    auto* form = new T(owner);
    form->AfterConstruction();
    return form;
}

// One screen of the display: all of it, and the part not taken by panels
// and bars.
struct TMonitor {
    TRect BoundsRect;
    TRect WorkareaRect;
    bool Primary = false;
};

// The display: forms, sizes, the global cursor and the fonts.
// A container of non-visual components (datasets, data sources, report
// pipelines) that the application reaches through the screen's list.
class TDataModule : public TComponent {
    VELMIRA_CLASS(TDataModule, TComponent)

public:
    explicit TDataModule(TComponent* owner);
    ~TDataModule() override;
};

class TScreen : public TComponent {
    VELMIRA_CLASS(TScreen, TComponent)

public:
    TScreen();

    int32_t GetFormCount() const { return static_cast<int32_t>(FForms.size()); }
    // EListError outside the list.
    TForm* GetForm(int32_t index) const;
    TForm* GetActiveForm() const { return FActiveForm; }
    TWinControl* GetActiveControl() const;
    // The primary screen.
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    // All screens together, and the part of the primary one not taken by
    // panels and bars.
    TRect GetDesktopRect() const;
    TRect GetWorkAreaRect() const;
    // The screens, the primary one first.
    int32_t GetMonitorCount() const;
    // EListError outside the list.
    TMonitor GetMonitor(int32_t index) const;
    // 96 unless set: the system's layouts are in pixels at 96 dots per inch;
    // a program (or a test) on a denser screen sets its resolution.
    int32_t GetPixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int32_t value);
    // crDefault lets every control show its own cursor; anything else shows
    // everywhere (crHourGlass while working).
    TCursor GetCursor() const { return FCursor; }
    void SetCursor(TCursor value);
    // The program's own cursors beside the built-in shapes: cursor files
    // (one image, its hot spot) under positive numbers. An unknown or
    // unreadable number shows the arrow; a new picture replaces the old.
    bool HasCursor(TCursor index) const { return FCursors.count(index) != 0 || FSystemCursors.count(index) != 0; }
    const QByteArray& GetCursors(TCursor index) const;
    void SetCursors(TCursor index, const QByteArray& cursorFile);
    // A number of the table that shows one of the desktop's own cursors
    // (a built-in shape, such as crHandPoint) rather than a picture: what
    // loading a cursor from the system gives. It replaces a picture there.
    void SetSystemCursor(TCursor index, TCursor shape);
    // The built-in shape a number shows, when it was set by SetSystemCursor.
    std::optional<TCursor> SystemCursor(TCursor index) const;
    // The families of the installed fonts (and the Windows names that map
    // to them), sorted.
    const QStringList& GetFonts() const;

    void AddForm(TForm* form);
    void RemoveForm(TForm* form);
    void SetActiveForm(TForm* form) { FActiveForm = form; }

    // The data modules alive, in creation order.
    int32_t GetDataModuleCount() const { return static_cast<int32_t>(FDataModules.size()); }
    // EListError outside the list.
    TDataModule* GetDataModule(int32_t index) const;
    void AddDataModule(TDataModule* dataModule);
    void RemoveDataModule(TDataModule* dataModule);

private:
    std::vector<TForm*> FForms;
    std::vector<TDataModule*> FDataModules;
    TForm* FActiveForm = nullptr;
    TCursor FCursor = crDefault;
    std::map<TCursor, QByteArray> FCursors;
    std::map<TCursor, TCursor> FSystemCursors;
    mutable QStringList FFonts;
    int32_t FPixelsPerInch = 96;
};

TScreen* Screen();

// The part of a hint before "|", and the part after it (the whole hint
// when it has none).
QString GetShortHint(const QString& hint);
QString GetLongHint(const QString& hint);

// ===========================================================================
// Scroll bars of a window, and the scroll box.

// The scroll messages a window with scroll bars gets: the low word of
// WParam is the SB_* code, the high word the thumb position (for
// SB_THUMBTRACK and SB_THUMBPOSITION).
constexpr uint32_t WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115;
constexpr uint16_t SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2,
                   SB_PAGELEFT = 2, SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5,
                   SB_TOP = 6, SB_LEFT = 6, SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8;
// The thickness of a scroll bar (and the size of its arrow buttons).
constexpr int32_t ScrollBarSize = 16;

VELMIRA_ENUM(TScrollBarKind, uint8_t, sbHorizontal, sbVertical)

// Where a scroll message moves a position: a line or a page either way, to
// the thumb (while it is dragged only when tracking) or to an end; other
// codes leave it. Clamped to min .. max.
int32_t ScrollPosition(uint16_t code, int32_t thumb, int32_t pos, int32_t line, int32_t page, int32_t min,
                       int32_t max, bool tracking);

// A bar's range Min..Max, the units one page shows and the position (from
// Min to Max - Page + 1).
struct TScrollInfo {
    int32_t Min = 0;
    int32_t Max = 0;
    int32_t Page = 0;
    int32_t Pos = 0;
    bool operator==(const TScrollInfo&) const = default;
};

// The standard scroll bars of a window: they sit in its non-client area to
// the right of and below the client area, after its border. The window
// passes its messages to Handle first (and to CalcSize and Paint from its
// own WM_NCCALCSIZE and WM_NCPAINT); presses on the arrows and the track and
// dragging the thumb come back to the window as WM_HSCROLL/WM_VSCROLL. The
// window answers them by scrolling and setting the new position with
// SetInfo.
class TWindowScrollBars {
public:
    explicit TWindowScrollBars(TWinControl* window);
    TWindowScrollBars(const TWindowScrollBars&) = delete;
    TWindowScrollBars& operator=(const TWindowScrollBars&) = delete;

    bool GetVisible(TScrollBarKind kind) const { return FBars[kind].Visible; }
    // Showing or hiding a bar changes the client area (RecalcNCArea).
    void SetVisible(TScrollBarKind kind, bool value);
    const TScrollInfo& GetInfo(TScrollBarKind kind) const { return FBars[kind].Info; }
    // Stores the range (Max at least Min, Page at least 0) and the position,
    // clamped, and repaints the bar.
    void SetInfo(TScrollBarKind kind, const TScrollInfo& value);
    // The highest position.
    int32_t MaxPos(TScrollBarKind kind) const;
    // The client size the window would have without its bars.
    TSize SpaceWithoutBars() const;
    // Shows the bars the contents need: each test answers whether the
    // contents overflow that room (the width for the horizontal bar, the
    // height for the vertical one); a bar that shows takes room from the
    // other direction.
    void ShowNeeded(const std::function<bool(int32_t)>& overflowsWidth,
                    const std::function<bool(int32_t)>& overflowsHeight);

    // WM_NCCALCSIZE: makes room for the visible bars in the client rectangle.
    void CalcSize(TRect& rect) const;
    // WM_NCPAINT: draws the visible bars on the whole-window canvas.
    void Paint(TCanvas& canvas) const;
    // Hit testing, presses and the thumb drag; true when the message was
    // the bars' own.
    bool Handle(TMessage& message);
    // A bar's rectangle in window coordinates (empty when hidden).
    TRect BarRect(TScrollBarKind kind) const;
    // The whole position the thumb stands at during a drag: the messages
    // carry only 16 bits of it.
    int32_t GetTrackPos() const { return FDragPos; }

private:
    struct TBar {
        TScrollInfo Info;
        bool Visible = false;
    };
    // The thumb's offset from the bar's start and its length, in pixels.
    void ThumbExtent(TScrollBarKind kind, int32_t& offset, int32_t& length) const;
    // The position the thumb shows at that offset.
    int32_t PosAtOffset(TScrollBarKind kind, int32_t offset) const;
    void Press(TScrollBarKind kind, const TPoint& local);
    void Drag(const TPoint& local, bool release);
    void Send(TScrollBarKind kind, uint16_t code, int32_t pos);
    TPoint WindowPoint(const TPoint& screen) const;

    TWinControl* FWindow;
    TBar FBars[2];
    // The bar whose thumb is being dragged, and where the thumb was grabbed.
    bool FDragging = false;
    TScrollBarKind FDragKind = sbVertical;
    int32_t FGrabOffset = 0;
    int32_t FDragPos = 0;
};

class TScrollingWinControl;

// One bar of a scroll box: Range is the extent of the contents (the
// children's, while the box scrolls automatically), Position the scrolled
// distance, Increment what an arrow scrolls. The bar shows when Visible
// and the range exceeds the client area. With Tracking the contents follow
// the thumb while it is dragged, else when it is let go.
class TControlScrollBar : public TPersistent {
    VELMIRA_CLASS(TControlScrollBar, TPersistent)

public:
    TControlScrollBar(TScrollingWinControl* control, TScrollBarKind kind);

    // Copies Range (when set by code), Visible, Increment, Tracking and Position.
    void Assign(TPersistent* source) override;
    TScrollBarKind GetKind() const { return FKind; }
    int32_t GetPosition() const { return FPosition; }
    // Clamped to 0 .. Range - the client extent; the children move.
    void SetPosition(int32_t value);
    int32_t GetRange() const { return FRange; }
    // Setting a range by code ends the automatic ranges of the box.
    void SetRange(int32_t value);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool value);
    int32_t GetIncrement() const { return FIncrement; }
    void SetIncrement(int32_t value) { FIncrement = std::max(value, 1); }
    bool GetTracking() const { return FTracking; }
    void SetTracking(bool value) { FTracking = value; }
    // Shown now.
    bool IsScrollBarVisible() const;
    // The client width (horizontal) or height (vertical).
    int32_t ControlSize() const;

private:
    friend class TScrollingWinControl;
    void ScrollMessage(uint16_t code, int32_t thumb);

    TScrollingWinControl* FControl;
    TScrollBarKind FKind;
    int32_t FPosition = 0;
    int32_t FRange = 0;
    bool FVisible = true;
    int32_t FIncrement = 8;
    bool FTracking = false;
};

// A windowed container whose client area scrolls over its children: the
// bars appear when the children reach past the client area (AutoScroll) or
// past the ranges set by code; arrows, the track, the thumb and the wheel
// (with Shift across) scroll, moving the children, whose distance from the
// contents' origin stays the same. A child that gets the focus is scrolled
// into view (AutoScrollInView).
class TScrollingWinControl : public TWinControl {
    VELMIRA_CLASS(TScrollingWinControl, TWinControl)

public:
    explicit TScrollingWinControl(TComponent* owner);
    ~TScrollingWinControl() override;

    TControlScrollBar* GetHorzScrollBar() const { return FHorzScrollBar.get(); }
    void SetHorzScrollBar(TControlScrollBar* value) { FHorzScrollBar->Assign(value); }
    TControlScrollBar* GetVertScrollBar() const { return FVertScrollBar.get(); }
    void SetVertScrollBar(TControlScrollBar* value) { FVertScrollBar->Assign(value); }
    bool GetAutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool value);
    // Scrolls so the child (or a control inside it) shows whole, or its
    // top-left corner when it is larger than the client area.
    void ScrollInView(TControl* control);
    // Moves every child by the distance (the contents scroll).
    void ScrollBy(int32_t deltaX, int32_t deltaY);

protected:
    // Scrolls a child that got the focus into view.
    virtual void AutoScrollInView(TControl* control);
    void AlignControls(TControl* control, TRect& rect) override;
    void ControlsChanged() override;
    void Dispatch(TMessage& message) override;
    bool DoMouseWheel(TShiftState shift, int32_t wheelDelta, const TPoint& mousePos) override;
    // The bars again from the ranges, the client area and the positions.
    void UpdateScrollBars();
    void CreateWnd() override;

private:
    friend class TControlScrollBar;
    // The children's extent in content coordinates, for the automatic ranges.
    int32_t ContentExtent(TScrollBarKind kind) const;
    // Windowed children show only inside the client area, not over the
    // border and the bars.
    void ClipChildren();

    TWindowScrollBars FBars;
    std::unique_ptr<TControlScrollBar> FHorzScrollBar;
    std::unique_ptr<TControlScrollBar> FVertScrollBar;
    bool FAutoScroll = true;
    bool FUpdatingBars = false;
};

// Gives the control the focus as its SetFocus does, while no scrolling
// window around it scrolls it into view for that: a control pressed with
// the mouse is where the user sees it.
void SetFocusWithoutScrolling(TWinControl* control);

// The scroll box: a scrolling container with a sunken border (bsSingle, the
// default) or none.
class TScrollBox : public TScrollingWinControl {
    VELMIRA_CLASS(TScrollBox, TScrollingWinControl)

public:
    // 185 x 41, button-face colour, accepts controls.
    explicit TScrollBox(TComponent* owner);

    TFormBorderStyle GetBorderStyle() const { return FBorderStyle; }
    // bsSingle or bsNone (EInvalidOperation for the others).
    void SetBorderStyle(TFormBorderStyle value);

protected:
    void Dispatch(TMessage& message) override;

private:
    TFormBorderStyle FBorderStyle = bsSingle;
};

// What moved a free-standing scroll bar: the scroll message codes.
VELMIRA_ENUM(TScrollCode, uint8_t, scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom,
             scEndScroll)

// A scroll bar that is a control of its own, placed and aligned like any
// other, not part of a window's frame. Arrows move by SmallChange, the track
// by LargeChange; the thumb follows the mouse and the position tracks it.
// Each movement asks OnScroll first, which may change the new position;
// OnChange follows every change of Position.
class TScrollBar : public TWinControl {
    VELMIRA_CLASS(TScrollBar, TWinControl)

public:
    // Horizontal, 121 pixels long and as thick as the system's scroll bars;
    // range 0..100, no page, changes of 1.
    explicit TScrollBar(TComponent* owner);

    TScrollBarKind GetKind() const { return FKind; }
    // Turns the bar, swapping its width and height.
    void SetKind(TScrollBarKind value);
    int32_t GetMin() const { return FMin; }
    void SetMin(int32_t value) { SetParams(FPosition, value, FMax); }
    int32_t GetMax() const { return FMax; }
    void SetMax(int32_t value) { SetParams(FPosition, FMin, value); }
    int32_t GetPosition() const { return FPosition; }
    void SetPosition(int32_t value) { SetParams(value, FMin, FMax); }
    // The part of the range one view shows (the thumb's length); at most
    // the range.
    int32_t GetPageSize() const { return FPageSize; }
    void SetPageSize(int32_t value);
    int32_t GetSmallChange() const { return FSmallChange; }
    void SetSmallChange(int32_t value) { FSmallChange = value; }
    int32_t GetLargeChange() const { return FLargeChange; }
    void SetLargeChange(int32_t value) { FLargeChange = value; }
    // The range (Max at least Min) and the position clamped into it.
    void SetParams(int32_t position, int32_t min, int32_t max);

    std::function<void(TObject*, TScrollCode, int32_t&)> OnScroll;
    std::function<void(TObject*)> OnChange;

protected:
    void Dispatch(TMessage& message) override;
    virtual void Scroll(TScrollCode scrollCode, int32_t& scrollPos);
    virtual void Change();

private:
    void UpdateBar();
    // The highest position the thumb reaches: Max less the page.
    int32_t MaxPosition() const;

    TWindowScrollBars FBars;
    TScrollBarKind FKind = sbHorizontal;
    int32_t FMin = 0;
    int32_t FMax = 100;
    int32_t FPosition = 0;
    int32_t FPageSize = 0;
    int32_t FSmallChange = 1;
    int32_t FLargeChange = 1;
};
