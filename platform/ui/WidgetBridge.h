#pragma once
// The bridge between a control's window (a Qt widget) and its messages.
//
// TWidgetBridge sits on the widget as an event filter and turns Qt's events
// into the control's messages:
//   mouse press/release/double click/move -> WM_NCHITTEST, then the client
//     message (WM_LBUTTONDOWN ...) or, outside the client area, the
//     non-client one (WM_NCLBUTTONDOWN ...);
//   wheel -> WM_MOUSEWHEEL; enter/leave -> CM_MOUSEENTER/CM_MOUSELEAVE;
//   key press -> CN_KEYDOWN (shortcuts and dialog keys), WM_KEYDOWN, then
//     for each character CN_CHAR and WM_CHAR (WM_SYS* with Alt); key
//     release -> WM_KEYUP;
//   focus in/out -> WM_SETFOCUS/WM_KILLFOCUS; window activation ->
//     CM_ACTIVATE/CM_DEACTIVATE; close request -> WM_CLOSE; geometry
//     changes of a top-level window -> the control's bounds.
// Input messages pass Application()->PreProcessMessage (OnMessage, hints)
// first. Input events are consumed: Qt's own handling runs only when the
// message reaches the control's DefaultHandler, which hands the event back
// to the widget (a character changed by OnKeyPress arrives as that
// character). Tab never reaches Qt, which would move its own focus.
//
// While a control holds the mouse capture, an application-wide filter sends
// every mouse event to it instead, as client messages.
//
// Exceptions raised while a message is handled go to the application's
// exception handling; none crosses Qt.

#include "platform/ui/Controls.h"

#include <QCursor>
#include <QObject>
#include <QWidget>

class QEvent;
class QKeyEvent;
class QInputMethodEvent;
class QMouseEvent;

// The Qt cursor that shows a cursor of ours.
Qt::CursorShape QtCursorShape(TCursor cursor);
// The same with the screen's own cursor pictures.
QCursor QtCursor(TCursor cursor);
// The virtual key of a Qt key event, and the characters it types.
uint16_t VirtualKeyOf(const QKeyEvent& event);
QString TypedTextOf(const QKeyEvent& event);
// The MK_* keys and the shift state of modifiers and mouse buttons.
uintptr_t MouseKeysOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

// The plain window of TWinControl: shows the control's back buffer, which
// the control paints first when part of it is invalid.
class TControlWidget : public QWidget {
public:
    explicit TControlWidget(TWinControl* control);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The form moves the focus, never Qt.
    bool focusNextPrevChild(bool next) override;

private:
    TWinControl* FControl;
};

class TWidgetBridge : public QObject {
public:
    TWidgetBridge(TWinControl* control, QWidget* widget);
    ~TWidgetBridge() override;

    // Hands the Qt event a message came from to the widget, once, when the
    // message is the one being dispatched.
    void DeliverNative(const TMessage& message);

    // The control a widget (or the nearest widget above it) belongs to.
    static TWinControl* ControlOf(const QWidget* widget);
    // Runs fn, sending what it raises to the application's exception handling.
    template <class F> static void Guarded(F&& fn, TObject* sender = nullptr)
    {
        try {
            fn();
        } catch (...) {
            ReportException(sender);
        }
    }
    static void ReportException(TObject* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TNative;
    bool Filter(QEvent* event);
    bool Mouse(QMouseEvent* event);
    bool Key(QKeyEvent* event);
    // Text an input method composed (a dead key and its letter, a compose
    // sequence, an input method's commit) arrives as the characters typed.
    bool Composed(QInputMethodEvent* event);
    bool KeyUp(QKeyEvent* event);
    // Sends the message with the Qt event as its native source (for a
    // character: whether the event types exactly that character); answers
    // whether the control survived it.
    bool Send(TMessage& message, QEvent* native, bool wholeEvent = true);

    TWinControl* FControl;
    QWidget* FWidget;
    TNative* FNative = nullptr;
};
