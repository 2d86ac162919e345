#pragma once
// Driving forms in tests, headless. Everything goes through Qt events sent
// to the windows, so the real paths run: the bridge turns them into
// messages, hit testing finds graphic controls, the capture reroutes the
// mouse, the form handles dialog keys.
//
//   UiTest::TUiApp app;                       // the application + scripted dialogs
//   auto* form = app.App().CreateForm<TForm>();
//   UiTest::ShowForm(form);                   // shown, active, painted
//   UiTest::Click(button);                    // press and release at its centre
//   UiTest::Key(Qt::Key_Tab);                 // to the focused window
//   app.Dialogs().Answer(IDYES);              // the next dialog's answer
//   QImage shot = UiTest::Grab(form);         // what the screen shows
//   UiTest::SaveScreenshot(form, "name");     // a PNG under VELMIRA_TEST_OUTPUT
//
// Modal loops never hang a test: RunWhenModal and ChooseMenuItem act once the
// loop runs and end it (with a test failure) when it outlives a timeout.

#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

#include <QImage>
#include <QPalette>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace UiTest {

// Answers dialogs from a script and records every request. A request with
// no answer left fails the test and is cancelled.
class TScriptedDialogs {
public:
    TScriptedDialogs();
    ~TScriptedDialogs();
    TScriptedDialogs(const TScriptedDialogs&) = delete;
    TScriptedDialogs& operator=(const TScriptedDialogs&) = delete;

    // The next answer: IDOK/IDYES ... for message boxes, mrOk ... for
    // message dialogs.
    void Answer(int32_t result);
    // The next file dialog chooses the file (with the filter).
    void AnswerFile(const QString& fileName, int32_t filterIndex = 1);
    // The next file dialog chooses several files at once.
    void AnswerFiles(const QStringList& fileNames);
    // The next dialog is cancelled.
    void AnswerCancel();
    // The next printer dialog answers OK with the printer and its settings.
    void AnswerPrinter(const QString& printerName, const TDeviceMode& mode);

    const std::vector<TDialogRequest>& Requests() const { return FRequests; }
    // Answers not used yet.
    size_t Pending() const { return FAnswers.size(); }

private:
    TDialogAnswer Reply(const TDialogRequest& request);

    std::deque<TDialogAnswer> FAnswers;
    std::vector<TDialogRequest> FRequests;
    TDialogAnswerer FPrevious;
};

// The application object of one test, with scripted dialogs; freeing it
// frees the forms.
class TUiApp {
public:
    TUiApp();
    ~TUiApp();
    TUiApp(const TUiApp&) = delete;
    TUiApp& operator=(const TUiApp&) = delete;

    TApplication& App() { return *FApp; }
    TScriptedDialogs& Dialogs() { return FDialogs; }

private:
    TScriptedDialogs FDialogs;
    std::unique_ptr<TApplication> FApp;
};

// How long a wait for a condition lasts at most: far more than a machine
// loaded by parallel builds and tests needs, since only a failing test
// waits it out.
constexpr int kPatienceMs = 60000;

// Handles pending events (a few rounds, so posted work settles), then until
// the timers of no delay started so far have run: a loaded machine may not
// count them due within those rounds.
void ProcessEvents();

// The desktop's palette changes while it lives (Qt's application palette,
// its window colour darker) and comes back when it goes.
class TPaletteChange {
public:
    TPaletteChange();
    ~TPaletteChange();
    TPaletteChange(const TPaletteChange&) = delete;
    TPaletteChange& operator=(const TPaletteChange&) = delete;

private:
    QPalette FOriginal;
};
// Handles events until the condition holds or the time is up; answers the condition.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = kPatienceMs);
// Waits a moment for events as a program with nothing to do does, so that
// the work the application does whenever its queue runs empty runs.
void Idle();
// Shows the form, makes it the active window and lets it paint.
void ShowForm(TForm* form);
// No window of the program is active any more (another program is).
void DeactivateApplication();

// A key pressed and released on the focused window (the active form when no
// control has the focus). Text is what the key types; by default the
// character of a plain key (letters lower case, upper case with Shift).
void Key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString());
// Each character as a key press.
void TypeText(const QString& text);

// Mouse input at a point of the control's client area (its centre when not
// given), sent to the window under it. A press is followed by the moves
// and the release going to the same window, as the window system does.
void MouseDown(TControl* control, TPoint point, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void MouseUp(TControl* control, TPoint point, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void MouseMove(TControl* control, TPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void Click(TControl* control, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void Click(TControl* control, TPoint point, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void DoubleClick(TControl* control, TPoint point);
void Wheel(TControl* control, TPoint point, int delta);

// The window as it shows now (its client area for a form).
QImage Grab(TWinControl* control);
// The pixel as a colour (0x00BBGGRR).
TColor PixelColor(const QImage& image, int32_t x, int32_t y);
// Writes the grabbed window to "<test>.<name>.png" in the test output
// folder; answers the path.
QString SaveScreenshot(TWinControl* control, const QString& name);
// The same for a part of the screen (screen coordinates): the windows that
// show there drawn over one another, forms below the others (a form with
// its open menus), on the desktop's grey.
QString SaveScreenArea(const TRect& area, const QString& name);

// Runs action once the form is shown in its modal loop; a loop still running
// timeoutMs later fails the test and is cancelled.
void RunWhenModal(TForm* form, std::function<void()> action, int timeoutMs = kPatienceMs);
// Scripts a nested loop that reads the input itself (a menu loop, a drag):
// made before the loop is entered, it runs its steps one after another from
// the event loop while the nested loop waits, one step per turn. A loop
// still running timeoutMs after the script began fails the test and is
// ended by taking the mouse capture away. Destroy it once the loop returned.
class TLoopScript {
public:
    // With aReady, the steps wait until it holds (or half the timeout has
    // passed): a loop that starts a moment after the action that opens it
    // would otherwise miss the first steps.
    explicit TLoopScript(std::vector<std::function<void()>> steps, int timeoutMs = kPatienceMs,
                         std::function<bool()> aReady = {});
    ~TLoopScript();
    TLoopScript(const TLoopScript&) = delete;
    TLoopScript& operator=(const TLoopScript&) = delete;

    // Every step has run.
    bool Finished() const;

    struct TState;

private:
    std::shared_ptr<TState> FState;
};

// Drives real input (xdotool on an X server of the test's own) through
// the drag and menu loops it starts: steps run one after another from a
// timer, so they also run inside those loops. A step answers whether it is
// done: an action is done at once, a wait repeats until its condition
// holds, and none blocks. A script still running at its timeout fails, and
// its loop is ended by Escape, a released button and the capture taken away.
class TInputScript {
public:
    using TStep = std::function<bool()>;

    static TStep Act(std::function<void()> action);
    // A few turns of the event loop.
    static TStep Settle();

    explicit TInputScript(std::vector<TStep> steps, int timeoutMs = 15000);
    // Runs the steps; back when all are done or the time is up.
    void Run();

private:
    std::vector<TStep> FSteps;
    int FTimeout;
};

// The top-level windows showing now (popups and floating windows included).
std::vector<TWinControl*> TopLevelWindows();

// An entry of an open popup menu as shown: its text (with "&" marks and,
// after a tab, the shortcut), state and image.
struct TMenuEntry {
    QString Text;
    bool Separator = false;
    bool Enabled = true;
    bool Checkable = false;
    bool Checked = false;
    bool HasIcon = false;
};
// Picks an item of the popup menu that opens next, by its captions from the
// top level down (accelerator marks and shortcut texts ignored), with the
// mouse; the entries of the top level are copied to shown first. A menu that
// does not open or lacks the item fails the test and is closed.
void ChooseMenuItem(const QStringList& path, std::vector<TMenuEntry>* shown = nullptr, int timeoutMs = kPatienceMs);

// The application's style replaced by the named Qt style ("Fusion",
// "Windows") for the scope's life. Each change settles at once, the replaced
// style freed and its notices told, so none of it reaches a later test.
class TStyleScope {
public:
    explicit TStyleScope(const char* styleName);
    ~TStyleScope();
    TStyleScope(const TStyleScope&) = delete;
    TStyleScope& operator=(const TStyleScope&) = delete;

private:
    QString FOld;
};

} // namespace UiTest
