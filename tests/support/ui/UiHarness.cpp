/*
 * Plays the user for the tests: it sends Qt events straight to widgets, runs the event loop until
 * a condition holds, and paints windows into pictures. The mouse helpers share the pressed widget,
 * the hovered widget and the held buttons, so a press in one call shapes the events of the next.
 * Input for a loop that blocks the test (a modal form, a popup menu, a drag) has to be set up
 * before that loop starts; a timer then plays it from inside the loop. Dialogs are answered from a
 * queue filled beforehand.
 */
#include "tests/support/ui/UiHarness.h"

#include "platform/ui/WidgetBridge.h"
#include "tests/support/TestOutput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>

namespace UiTest {

namespace {

// The window system sends the moves and the release after a press to the
// window that got the press.
QPointer<QWidget> PressedWidget;
// The widget that got the last Enter, and so is owed a Leave when the mouse goes elsewhere.
QPointer<QWidget> HoveredWidget;
// The buttons down between calls; mouse and wheel events carry them.
Qt::MouseButtons HeldButtons;

// One point in the coordinates of the widget, of its window and of the screen, as Qt's mouse
// events want it.
struct TTarget {
    QWidget* Widget;
    QPointF Local;
    QPointF Scene;
    QPointF Global;
};

// Finds the widget that gets an event at a point given in the control's client coordinates. While
// a button is held that is the pressed widget, whichever control is named; the point is still
// measured from the named control, so a drag can end over another one.
TTarget TargetOf(TControl* control, const TPoint& point)
{
    const TPoint screen = control->ClientToScreen(point);
    const QPoint global(screen.X, screen.Y);
    QWidget* widget = PressedWidget.data();
    if (!widget) {
        auto* window = dynamic_cast<TWinControl*>(control);
        // A control that is no TWinControl is reached through its parent's widget, so it must have
        // a parent.
        if (!window)
            window = control->GetParent();
        QWidget* base = window->Widget();
        QWidget* child = base->childAt(base->mapFromGlobal(global));
        widget = child ? child : base;
    }
    return {widget, widget->mapFromGlobal(QPointF(global)), widget->window()->mapFromGlobal(QPointF(global)),
            QPointF(global)};
}

// Sends Leave and Enter when the mouse comes to another widget, before the event that brought it
// there. A hovered widget deleted meanwhile reads as null and gets no Leave.
void Hover(const TTarget& target)
{
    if (HoveredWidget == target.Widget)
        return;
    if (HoveredWidget) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(HoveredWidget, &leave);
    }
    HoveredWidget = target.Widget;
    QEnterEvent enter(target.Local, target.Scene, target.Global);
    QCoreApplication::sendEvent(target.Widget, &enter);
}

void SendMouse(QEvent::Type type, TControl* control, const TPoint& point, Qt::MouseButton button,
               Qt::KeyboardModifiers modifiers)
{
    const TTarget target = TargetOf(control, point);
    Hover(target);
    // The shared state changes before the event is sent: Qt's button state includes the button
    // just pressed and leaves out the one just released, and a press handler may run a loop in
    // which further calls need to find the pressed widget.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        HeldButtons |= button;
        PressedWidget = target.Widget;
    } else if (type == QEvent::MouseButtonRelease) {
        HeldButtons &= ~Qt::MouseButtons(button);
    }
    QMouseEvent event(type, target.Local, target.Scene, target.Global, button, HeldButtons, modifiers);
    QCoreApplication::sendEvent(target.Widget, &event);
    // Cleared after sending, so the release still goes to the pressed widget; with two buttons
    // down, the first release keeps it.
    if (!HeldButtons)
        PressedWidget = nullptr;
}

TPoint Centre(const TControl* control)
{
    return {control->GetClientWidth() / 2, control->GetClientHeight() / 2};
}

// The text a key press carries when the caller names none. Letters follow Shift: Qt::Key_A gives
// "a", or "A" with Shift. Other printable keys ignore it, so Shift with Qt::Key_1 still gives "1";
// pass the text to get another character.
QString DefaultText(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier))
        return {};
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Escape:
        return QStringLiteral("\x1b");
    case Qt::Key_Tab:
        return QStringLiteral("\t");
    case Qt::Key_Backspace:
        return QStringLiteral("\b");
    default:
        break;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const QChar letter(static_cast<char16_t>(key));
        return QString(modifiers & Qt::ShiftModifier ? letter : letter.toLower());
    }
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return QString(QChar(static_cast<char16_t>(key)));
    return {};
}

// Calls step every 10 ms until it answers true; deleted (through its Qt
// parent, the application) once done.
class TPoller : public QObject {
public:
    explicit TPoller(std::function<bool()> step) : QObject(qApp), FStep(std::move(step))
    {
        QObject::connect(&FTimer, &QTimer::timeout, this, [this] {
            if (FStep()) {
                FTimer.stop();
                // Not deleted at once: this runs inside a signal of the poller's own timer.
                deleteLater();
            }
        });
        FTimer.start(10);
    }

private:
    std::function<bool()> FStep;
    QTimer FTimer;
};

// Cuts a shortcut off after the tab before the hotkey mark is handled: "&Open\tCtrl+O" goes on as
// "&Open".
QString PlainCaption(const QString& text)
{
    return StripHotkey(text.section(u'\t', 0, 0));
}

void CloseMenus()
{
    // Submenus are popups of their own, so closing goes on until none is active.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

// Sends move, press and release to the menu itself, past SendMouse, so the shared mouse state
// stays as it was. A menu is its own window, hence the local point serves as the scene point too.
void ClickAction(QMenu* menu, QAction* action)
{
    const QPointF local = menu->actionGeometry(action).center();
    const QPointF global = menu->mapToGlobal(local);
    for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, local, local, global,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &event);
    }
}

} // namespace

// ===========================================================================
// Dialogs and application

TScriptedDialogs::TScriptedDialogs()
{
    // The answerer found here is put back by the destructor, so nested scopes must end in the
    // reverse order of their making.
    FPrevious = TDialogSeam::SetAnswerer([this](const TDialogRequest& request) { return Reply(request); });
}

TScriptedDialogs::~TScriptedDialogs()
{
    TDialogSeam::SetAnswerer(std::move(FPrevious));
    EXPECT_TRUE(FAnswers.empty()) << FAnswers.size() << " scripted dialog answer(s) never used";
}

void TScriptedDialogs::Answer(int32_t result)
{
    FAnswers.push_back({result, {}, 1});
}

void TScriptedDialogs::AnswerFile(const QString& fileName, int32_t filterIndex)
{
    FAnswers.push_back({mrOk, fileName, filterIndex});
}

void TScriptedDialogs::AnswerFiles(const QStringList& fileNames)
{
    // value(0) gives an empty name for an empty list, where indexing would be out of range.
    TDialogAnswer answer(mrOk, fileNames.value(0));
    answer.FileNames = fileNames;
    FAnswers.push_back(answer);
}

void TScriptedDialogs::AnswerCancel()
{
    FAnswers.push_back({mrCancel, {}, 1});
}

void TScriptedDialogs::AnswerPrinter(const QString& printerName, const TDeviceMode& mode)
{
    TDialogAnswer answer;
    answer.Result = mrOk;
    answer.PrinterName = printerName;
    answer.DeviceMode = mode;
    FAnswers.push_back(answer);
}

// Takes the answers in the order they were queued and keeps each request for the test to look at.
// With none left, the test fails and the dialog is cancelled, so the code under test can go on.
TDialogAnswer TScriptedDialogs::Reply(const TDialogRequest& request)
{
    FRequests.push_back(request);
    if (FAnswers.empty()) {
        ADD_FAILURE() << "unexpected dialog: " << request.Caption.toStdString() << " / "
                      << request.Text.toStdString();
        return {mrCancel, {}, request.FilterIndex};
    }
    TDialogAnswer answer = FAnswers.front();
    FAnswers.pop_front();
    return answer;
}

TUiApp::TUiApp()
{
    static int argc = 0;
    FApp = std::make_unique<TApplication>(argc, nullptr);
}

TUiApp::~TUiApp()
{
    // Everything the harness shares between calls is reset here: a test that ended with a button
    // down or a menu open would otherwise send the next test's events to the wrong widget.
    CloseMenus();
    FApp.reset();
    ReleaseCapture();
    RecordInputState({});
    HeldButtons = {};
    PressedWidget = nullptr;
    HoveredWidget = nullptr;
}

// ===========================================================================
// Events

void ProcessEvents()
{
    // Handling one event may post others, so one pass may not be enough.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Timers of one interval run in the order they were started.
    auto ran = std::make_shared<bool>(false);
    QTimer::singleShot(0, [ran] { *ran = true; });
    WaitUntil([ran] { return *ran; });
}

TPaletteChange::TPaletteChange() : FOriginal(QApplication::palette())
{
    QPalette changed = FOriginal;
    changed.setColor(QPalette::Window, FOriginal.color(QPalette::Window).darker(150));
    QApplication::setPalette(changed);
}

TPaletteChange::~TPaletteChange()
{
    QApplication::setPalette(FOriginal);
}

// The condition is asked before any event is handled, so one that already holds returns at once
// with the queue untouched. It is also asked before the clock, so one that comes true in the last
// round still counts.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs a real loop, which sleeps when it has nothing to do; the processEvents calls of
// ProcessEvents do not sleep.
void Idle()
{
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

void ShowForm(TForm* form)
{
    form->Show();
    // The offscreen platform does not activate a window shown again after
    // it was hidden while active: make it the active one.
    if (!WaitUntil([form] { return form->GetActive(); }, 200))
        QApplication::setActiveWindow(form->Widget());
    EXPECT_TRUE(WaitUntil([form] { return form->GetActive(); })) << "the form did not become active";
    ProcessEvents();
}

void DeactivateApplication()
{
    QApplication::setActiveWindow(nullptr);
    ProcessEvents();
}

void Key(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    // A loop that reads the input itself takes keys sent to any window.
    if (!target)
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible()) {
                target = widget;
                break;
            }
    if (!target) {
        ADD_FAILURE() << "no window to type in";
        return;
    }
    // A null text asks for the key's usual one; an empty but non-null text sends the key without
    // any.
    const QString typed = text.isNull() ? DefaultText(qtKey, modifiers) : text;
    QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, typed);
    QCoreApplication::sendEvent(target, &press);
    // The press may have moved the focus; the release goes where the key went.
    QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, typed);
    QCoreApplication::sendEvent(target, &release);
}

// Qt's key codes for Latin letters are those of the capitals: "a" is sent as key 0x41 without
// Shift, "A" as the same key with Shift. Other characters are sent under their own code without
// Shift, even those a keyboard would need it for.
void TypeText(const QString& text)
{
    for (QChar c : text) {
        const bool upper = c.isUpper();
        const int key = c.isLetter() ? c.toUpper().unicode() : c.unicode();
        Key(key, upper ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
    }
}

void MouseDown(TControl* control, TPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    SendMouse(QEvent::MouseButtonPress, control, point, button, modifiers);
}

void MouseUp(TControl* control, TPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    SendMouse(QEvent::MouseButtonRelease, control, point, button, modifiers);
}

void MouseMove(TControl* control, TPoint point, Qt::KeyboardModifiers modifiers)
{
    SendMouse(QEvent::MouseMove, control, point, Qt::NoButton, modifiers);
}

void Click(TControl* control, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    Click(control, Centre(control), button, modifiers);
}

void Click(TControl* control, TPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    MouseMove(control, point, modifiers);
    MouseDown(control, point, button, modifiers);
    MouseUp(control, point, button, modifiers);
}

void DoubleClick(TControl* control, TPoint point)
{
    MouseDown(control, point);
    MouseUp(control, point);
    // Qt sends the double click in place of the second press, so it is followed by a release of
    // its own.
    SendMouse(QEvent::MouseButtonDblClick, control, point, Qt::LeftButton, Qt::NoModifier);
    MouseUp(control, point);
}

void Wheel(TControl* control, TPoint point, int delta)
{
    const TTarget target = TargetOf(control, point);
    Hover(target);
    // The delta is in eighths of a degree: 120 is one notch of a common wheel, and a positive
    // value turns away from the user. No pixel delta is given.
    QWheelEvent event(target.Local, target.Global, QPoint(), QPoint(0, delta), HeldButtons, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target.Widget, &event);
}

// ===========================================================================
// Pictures

QImage Grab(TWinControl* control)
{
    // Paints the widget afresh instead of reading the screen, so windows lying over it do not
    // show. The fixed format spares callers the differences between pixmap formats.
    return control->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TColor PixelColor(const QImage& image, int32_t x, int32_t y)
{
    // Taken channel by channel, so nothing depends on how QRgb and TColor order theirs. The point
    // must lie inside the image.
    const QRgb pixel = image.pixel(x, y);
    return RGB(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

QString SaveScreenshot(TWinControl* control, const QString& name)
{
    const QString path = TestOutput::FilePath(name + QStringLiteral(".png"));
    EXPECT_TRUE(Grab(control).save(path, "PNG")) << path.toStdString();
    return path;
}

// Puts together a picture of a part of the screen from the windows' own pictures, on grey where
// there is none. A window at 300, 200 in an area starting at 250, 180 is drawn at 50, 20; what
// falls outside is cut off.
QString SaveScreenArea(const TRect& area, const QString& name)
{
    QImage screen(area.Width(), area.Height(), QImage::Format_RGB32);
    screen.fill(QColor(0x80, 0x80, 0x80));
    QPainter painter(&screen);
    // Forms below, the windows over them (popups, floating tool windows) on top.
    std::vector<TWinControl*> windows = TopLevelWindows();
    // Stable, so the windows within each group keep the order TopLevelWindows gave.
    std::stable_partition(windows.begin(), windows.end(),
                          [](TWinControl* w) { return dynamic_cast<TForm*>(w) != nullptr; });
    for (TWinControl* window : windows) {
        const QRect frame = window->Widget()->geometry();
        painter.drawImage(frame.left() - area.Left, frame.top() - area.Top, Grab(window));
    }
    painter.end();
    const QString path = TestOutput::FilePath(name + QStringLiteral(".png"));
    EXPECT_TRUE(screen.save(path, "PNG")) << path.toStdString();
    return path;
}

// ===========================================================================
// Modal loops

void RunWhenModal(TForm* form, std::function<void()> action, int timeoutMs)
{
    // The time runs from this call, not from when the form turns modal, and covers the action as
    // well. After the action the poller stays until the form is no longer modal, so an action that
    // fails to close it is reported.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    const QPointer<QWidget> window(form->Widget());
    new TPoller([=, acted = false]() mutable { // owned by the application (Qt parent)
        // Asked first, so the form is not touched once its widget is gone.
        if (!window)
            return true;
        const bool modal = form->GetModal() && form->Showing();
        if (modal && !acted) {
            // Keys go to the focused control of the active window, and the
            // offscreen platform activates a new window a moment after
            // showing it (later still on a loaded machine): wait for that.
            if (!form->GetActive()) {
                // Half of the time is left to the platform: with a limit of 4000 ms, activation is
                // forced after 2000.
                if (clock->elapsed() < timeoutMs / 2)
                    return false;
                QApplication::setActiveWindow(window);
            }
            acted = true;
            TWidgetBridge::Guarded(action);
            return false;
        }
        if (acted && !modal)
            return true;
        if (clock->elapsed() > timeoutMs) {
            ADD_FAILURE() << (acted ? "the modal loop did not end" : "the form never ran modal");
            // Ends the modal loop, so the test fails instead of hanging.
            form->SetModalResult(mrCancel);
            return true;
        }
        return false;
    });
}

// Owned by the script and its poller together, since the poller may tick once more after the
// script is gone.
struct TLoopScript::TState {
    std::vector<std::function<void()>> Steps;
    size_t Next = 0;
    bool Alive = true;
    QElapsedTimer Clock;
    int TimeoutMs = 0;
    std::function<bool()> Ready;
};

TLoopScript::TLoopScript(std::vector<std::function<void()>> steps, int timeoutMs, std::function<bool()> aReady)
    : FState(std::make_shared<TState>())
{
    FState->Steps = std::move(steps);
    FState->Ready = std::move(aReady);
    FState->TimeoutMs = timeoutMs;
    FState->Clock.start();
    new TPoller([state = FState]() { // owned by the application (Qt parent)
        if (!state->Alive)
            return true;
        // Ready holds back the first step alone, and for at most half of the time; after that the
        // steps run whether or not it answers true.
        if (state->Next == 0 && state->Ready && !state->Ready() && state->Clock.elapsed() < state->TimeoutMs / 2)
            return false;
        if (state->Next < state->Steps.size()) {
            // One step a tick, so the loop handles what a step caused before the next one. The
            // count goes up before the step runs, so Finished is already true inside the last
            // step.
            TWidgetBridge::Guarded(state->Steps[state->Next++]);
            return false;
        }
        // With the steps done, the poller stays on watch until the script is destroyed. A loop
        // still running at the limit is broken off by cancelling the mode and releasing the
        // capture.
        if (state->Clock.elapsed() > state->TimeoutMs) {
            ADD_FAILURE() << "the nested loop did not end";
            CancelMode();
            ReleaseCapture();
            return true;
        }
        return false;
    });
}

TLoopScript::~TLoopScript()
{
    // The poller sees this at its next tick and ends; steps not yet run are dropped.
    FState->Alive = false;
}

// Wraps an action as a step that is done after a single call.
TInputScript::TStep TInputScript::Act(std::function<void()> action)
{
    return [action] {
        action();
        return true;
    };
}

TInputScript::TStep TInputScript::Settle()
{
    // Answers false five times and true on the sixth, about 90 ms at Run's 15 ms tick. Copies
    // share the count, so each pause needs a Settle of its own.
    auto turns = std::make_shared<int>(0);
    return [turns] { return ++*turns > 5; };
}

TInputScript::TInputScript(std::vector<TStep> steps, int timeoutMs) : FSteps(std::move(steps)), FTimeout(timeoutMs) {}

// Calls the current step at every tick until it answers true, then goes on to the next, so a step
// can act or wait for something. The timer's lambda refers to locals of this function, which is
// why the timer is stopped before they go.
void TInputScript::Run()
{
    size_t next = 0;
    bool failed = false;
    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    // The clock is read here too: a loop the input started may hold the
    // test inside it.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (failed || next == FSteps.size())
            return;
        if (clock.elapsed() > FTimeout) {
            failed = true;
            ADD_FAILURE() << "the input script stopped at step " << next;
            // The held button is the X server's, beyond Qt's reach, so xdotool has to let it go.
            QProcess::execute(QStringLiteral("xdotool"), {"key", "Escape", "mouseup", "1"});
            CancelMode();
            ReleaseCapture();
            return;
        }
        if (FSteps[next]())
            ++next;
    });
    timer.start(15);
    // Waits five seconds longer than the script's own limit, so that the timer gets to report the
    // step it stopped at.
    WaitUntil([&] { return failed || next == FSteps.size(); }, FTimeout + 5000);
    timer.stop();
    ProcessEvents();
}

bool TLoopScript::Finished() const
{
    return FState->Next >= FState->Steps.size();
}

std::vector<TWinControl*> TopLevelWindows()
{
    // Visible windows that belong to a control; the order is Qt's and does not tell which lies on
    // top.
    std::vector<TWinControl*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            if (TWinControl* control = FindControl(widget))
                windows.push_back(control);
    return windows;
}

void ChooseMenuItem(const QStringList& path, std::vector<TMenuEntry>* shown, int timeoutMs)
{
    // Call this before the menu is opened, with at least one caption in the path; the list for the
    // shown entries must live until the menu is done. The limit covers the whole path.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    new TPoller([=, level = qsizetype(0), opened = static_cast<QMenu*>(nullptr)]() mutable { // owned by qApp
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (clock->elapsed() > timeoutMs) {
            ADD_FAILURE() << "the popup menu did not offer " << path.join(u'/').toStdString();
            CloseMenus();
            return true;
        }
        // Wait for the menu of this level to be the open one.
        if (!menu || menu == opened || !menu->isVisible())
            return false;
        // Asked once: a tick that gets this far either moves past level 0 or ends the poller.
        if (level == 0 && shown) {
            for (QAction* action : menu->actions())
                shown->push_back({action->text(), action->isSeparator(), action->isEnabled(),
                                  action->isCheckable(), action->isChecked(), !action->icon().isNull()});
        }
        QAction* found = nullptr;
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && PlainCaption(action->text()) == path[level])
                found = action;
        if (!found) {
            ADD_FAILURE() << "no menu item " << path[level].toStdString();
            // Closing the popups ends the loop that waits for a choice.
            CloseMenus();
            return true;
        }
        ClickAction(menu, found);
        // For "File", "Open" the first click makes the level 1 and remembers the menu, so the next
        // tick waits until another popup is active; the second click makes it 2, the path's
        // length, and ends the poller.
        if (++level == path.size())
            return true;
        opened = menu;
        return false;
    });
}

namespace {

void SetStyleSettled(const QString& name)
{
    QApplication::setStyle(QStyleFactory::create(name));
    // Plain processEvents calls leave objects given to deleteLater at this loop level alone, so
    // their deletion is sent by hand before the events are settled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ProcessEvents();
}

} // namespace

// The old style is remembered by name, as QApplication owns its style and deletes it when another
// is set; the destructor makes a new one of that name.
TStyleScope::TStyleScope(const char* styleName) : FOld(QApplication::style()->name())
{
    SetStyleSettled(QString::fromLatin1(styleName));
}

TStyleScope::~TStyleScope()
{
    SetStyleSettled(FOld);
}

} // namespace UiTest
