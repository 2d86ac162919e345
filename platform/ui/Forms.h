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
#include <vector>

class QApplication;
class QTimer;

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

class TForm : public TWinControl {
    VELMIRA_CLASS(TForm, TWinControl)

public:
    // Hidden, 320 x 240 client pixels, button-face colour, Tahoma 8.
    explicit TForm(TComponent* owner);
    ~TForm() override;

    // Fires OnCreate; CreateForm calls it once the form is built. Forms
    // made otherwise call it themselves.
    virtual void AfterConstruction();
    // Fires OnDestroy (once) while the whole form still exists; the
    // destructor and the application's shutdown call it.
    virtual void BeforeDestruction();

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
    bool GetKeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool value) { FKeyPreview = value; }
    // The window is the active one.
    bool GetActive() const { return FActive; }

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
    void Dispatch(TMessage& message) override;
    void PaintWindow(TCanvas& dc) override;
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

    std::unique_ptr<TControlCanvas> FCanvas;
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
    // main form closing); returns the exit code.
    int Run();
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
    void SetShowHint(bool value);
    int32_t GetHintPause() const { return FHintPause; }
    void SetHintPause(int32_t value) { FHintPause = value; }
    int32_t GetHintShortPause() const { return FHintShortPause; }
    void SetHintShortPause(int32_t value) { FHintShortPause = value; }
    int32_t GetHintHidePause() const { return FHintHidePause; }
    void SetHintHidePause(int32_t value) { FHintHidePause = value; }
    // The long hint of what is under the mouse; setting it fires OnHint.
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

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void ShowHintNow();

    std::unique_ptr<QApplication> FApp;
    QString FTitle;
    TForm* FMainForm = nullptr;
    bool FTerminated = false;
    bool FShowHint = true;
    int32_t FHintPause = 500;
    int32_t FHintShortPause = 50;
    int32_t FHintHidePause = 2500;
    QString FHint;
    TControl* FHintControl = nullptr;
    TRect FHintCursorRect;
    THintWindow* FHintWindow = nullptr;
    std::unique_ptr<QTimer> FHintTimer;
    std::unique_ptr<QTimer> FHintHideTimer;
};

// The running application object, null before it is made.
TApplication* Application();
// Builds a form with an owner and fires its OnCreate.
template <class T> T* CreateForm(TComponent* owner)
{
    auto* form = new T(owner);
    form->AfterConstruction();
    return form;
}

// The display: forms, sizes, the global cursor and the fonts.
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
    // Always 96: the system's layouts are in pixels at 96 dots per inch.
    int32_t GetPixelsPerInch() const { return 96; }
    // crDefault lets every control show its own cursor; anything else shows
    // everywhere (crHourGlass while working).
    TCursor GetCursor() const { return FCursor; }
    void SetCursor(TCursor value);
    // The families of the installed fonts (and the Windows names that map
    // to them), sorted.
    const QStringList& GetFonts() const;

    void AddForm(TForm* form);
    void RemoveForm(TForm* form);
    void SetActiveForm(TForm* form) { FActiveForm = form; }

private:
    std::vector<TForm*> FForms;
    TForm* FActiveForm = nullptr;
    TCursor FCursor = crDefault;
    mutable QStringList FFonts;
};

TScreen* Screen();

// The part of a hint before "|", and the part after it (the whole hint
// when it has none).
QString GetShortHint(const QString& hint);
QString GetLongHint(const QString& hint);
