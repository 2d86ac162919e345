/*
 * Turns the Qt events of a control's widget into window messages for the TWinControl behind it,
 * and can give the Qt event back to the widget while such a message runs. An event enters at
 * eventFilter and Filter sorts it; mouse and key input is recorded, pre-processed by the
 * application and dispatched by Send, during which DeliverNative may pass the native event on.
 * While a control holds the capture, an application-wide filter takes mouse input first. File-wide
 * tables keyed by widget hold the controls, leave requests and hover clocks. Messages may destroy
 * the widget, so Send and the mouse and key paths watch it through a QPointer.
 */
#include "platform/ui/WidgetBridge.h"

#include "platform/graphics/IcoCodec.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Gestures.h"
#include "platform/ui/MessageWindows.h"
#include "platform/ui/SystemMetrics.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QGestureEvent>
#include <QHash>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

#include <cstdlib>
#include <exception>
#include <map>

namespace {

// The keys are plain addresses that nothing clears by itself: each bridge adds its widget when
// built and must remove it when destroyed, before a new widget can get the same address.
QHash<const QWidget*, TWinControl*>& Registry()
{
    static QHash<const QWidget*, TWinControl*> registry;
    return registry;
}

// Rounds to the nearest pixel instead of cutting off, so a global x of 99.6 becomes 100.
TPoint ScreenPoint(const QPointF& global)
{
    return {qRound(global.x()), qRound(global.y())};
}

// The buttons are those held after the event. In a release, Qt no longer lists the released
// button, so the state does not hold it either.
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    TShiftState state;
    if (modifiers & Qt::ShiftModifier)
        state.Include(ssShift);
    if (modifiers & Qt::ControlModifier)
        state.Include(ssCtrl);
    if (modifiers & Qt::AltModifier)
        state.Include(ssAlt);
    if (buttons & Qt::LeftButton)
        state.Include(ssLeft);
    if (buttons & Qt::RightButton)
        state.Include(ssRight);
    if (buttons & Qt::MiddleButton)
        state.Include(ssMiddle);
    return state;
}

// These flags fill only the low word of WParam, and the wheel code puts its delta in the word
// above. Alt has no flag here; it travels in the state ShiftOf builds.
uintptr_t MouseKeys(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    uintptr_t keys = 0;
    if (buttons & Qt::LeftButton)
        keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        keys |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        keys |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        keys |= MK_CONTROL;
    return keys;
}

// The client message of a mouse event; 0 for buttons the platform has no
// message for.
uint32_t MouseMessage(const QMouseEvent& event)
{
    // Moves must be tested first: Qt gives them no button, so the switch below would answer 0 for
    // them.
    if (event.type() == QEvent::MouseMove)
        return WM_MOUSEMOVE;
    uint32_t base;
    switch (event.button()) {
    case Qt::LeftButton:
        base = WM_LBUTTONDOWN;
        break;
    case Qt::RightButton:
        base = WM_RBUTTONDOWN;
        break;
    case Qt::MiddleButton:
        base = WM_MBUTTONDOWN;
        break;
    default:
        return 0;
    }
    // Relies on the down, up and double-click messages of a button having consecutive numbers: for
    // the left button 0x0201, 0x0202 and 0x0203.
    switch (event.type()) {
    case QEvent::MouseButtonPress:
        return base;
    case QEvent::MouseButtonRelease:
        return base + 1;
    case QEvent::MouseButtonDblClick:
        return base + 2;
    default:
        return 0;
    }
}

// The non-client messages follow the client ones at a fixed distance.
constexpr uint32_t NonClientOffset = WM_MOUSEMOVE - WM_NCMOUSEMOVE;

// Tries the ranges that map by arithmetic first, then the keypad table, the three special cases
// and the general table. The answer is 0 for a key none of them knows; Key then sends no key-down
// but still sends the characters the key types.
uint16_t VirtualKey(const QKeyEvent& event)
{
    const int key = event.key();
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<uint16_t>('A' + (key - Qt::Key_A));
    // The keypad flag alone separates the two sets of digits: 5 on the keypad gives VK_NUMPAD0 +
    // 5, in the main row '0' + 5, which is the character '5'.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<uint16_t>((keypad ? VK_NUMPAD0 : '0') + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<uint16_t>(VK_F1 + (key - Qt::Key_F1));
    // Both characters of one physical key share a code, such as semicolon and colon, because Qt
    // reports the shifted character as a key of its own. Backtab likewise becomes VK_TAB, leaving
    // the direction to the Shift state.
    static const std::map<int, uint16_t> keys{{Qt::Key_Backspace, VK_BACK},
                                              {Qt::Key_Tab, VK_TAB},
                                              {Qt::Key_Backtab, VK_TAB},
                                              {Qt::Key_Clear, VK_CLEAR},
                                              {Qt::Key_Return, VK_RETURN},
                                              {Qt::Key_Enter, VK_RETURN},
                                              {Qt::Key_Shift, VK_SHIFT},
                                              {Qt::Key_Control, VK_CONTROL},
                                              {Qt::Key_Alt, VK_MENU},
                                              {Qt::Key_Pause, VK_PAUSE},
                                              {Qt::Key_CapsLock, VK_CAPITAL},
                                              {Qt::Key_Escape, VK_ESCAPE},
                                              {Qt::Key_Space, VK_SPACE},
                                              {Qt::Key_PageUp, VK_PRIOR},
                                              {Qt::Key_PageDown, VK_NEXT},
                                              {Qt::Key_End, VK_END},
                                              {Qt::Key_Home, VK_HOME},
                                              {Qt::Key_Left, VK_LEFT},
                                              {Qt::Key_Up, VK_UP},
                                              {Qt::Key_Right, VK_RIGHT},
                                              {Qt::Key_Down, VK_DOWN},
                                              {Qt::Key_Select, VK_SELECT},
                                              {Qt::Key_Print, VK_SNAPSHOT},
                                              {Qt::Key_Execute, VK_EXECUTE},
                                              {Qt::Key_Insert, VK_INSERT},
                                              {Qt::Key_Delete, VK_DELETE},
                                              {Qt::Key_Help, VK_HELP},
                                              {Qt::Key_Meta, VK_LWIN},
                                              {Qt::Key_Menu, VK_APPS},
                                              {Qt::Key_NumLock, VK_NUMLOCK},
                                              {Qt::Key_ScrollLock, VK_SCROLL},
                                              {Qt::Key_Semicolon, VK_OEM_1},
                                              {Qt::Key_Colon, VK_OEM_1},
                                              {Qt::Key_Equal, VK_OEM_PLUS},
                                              {Qt::Key_Comma, VK_OEM_COMMA},
                                              {Qt::Key_Less, VK_OEM_COMMA},
                                              {Qt::Key_Greater, VK_OEM_PERIOD},
                                              {Qt::Key_Slash, VK_OEM_2},
                                              {Qt::Key_Question, VK_OEM_2},
                                              {Qt::Key_QuoteLeft, VK_OEM_3},
                                              {Qt::Key_AsciiTilde, VK_OEM_3},
                                              {Qt::Key_BracketLeft, VK_OEM_4},
                                              {Qt::Key_BraceLeft, VK_OEM_4},
                                              {Qt::Key_Backslash, VK_OEM_5},
                                              {Qt::Key_Bar, VK_OEM_5},
                                              {Qt::Key_BracketRight, VK_OEM_6},
                                              {Qt::Key_BraceRight, VK_OEM_6},
                                              {Qt::Key_Apostrophe, VK_OEM_7},
                                              {Qt::Key_QuoteDbl, VK_OEM_7},
                                              {Qt::Key_Ccedilla, VK_OEM_1}};
    static const std::map<int, uint16_t> keypadKeys{
        {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},      {Qt::Key_Minus, VK_SUBTRACT},
        {Qt::Key_Period, VK_DECIMAL},    {Qt::Key_Comma, VK_DECIMAL}, {Qt::Key_Slash, VK_DIVIDE}};
    // The keypad table has to come before the general one, since slash and comma are in both: a
    // keypad slash is VK_DIVIDE, any other VK_OEM_2. A keypad key missing here, such as Enter or
    // an arrow, goes on to the general table.
    if (keypad)
        if (auto it = keypadKeys.find(key); it != keypadKeys.end())
            return it->second;
    if (key == Qt::Key_Plus)
        return VK_OEM_PLUS;
    if (key == Qt::Key_Minus || key == Qt::Key_Underscore)
        return VK_OEM_MINUS;
    if (key == Qt::Key_Period)
        return VK_OEM_PERIOD;
    if (auto it = keys.find(key); it != keys.end())
        return it->second;
    return 0;
}

// The characters a key press types, as the platform's translation makes
// them: Backspace, Tab, Enter and Escape their control characters, Ctrl
// with a letter the letter's control character, otherwise the text.
QString TypedText(const QKeyEvent& event, uint16_t vk)
{
    // The code alone decides these four, whatever the modifiers: Shift+Tab still types character
    // 9.
    switch (vk) {
    case VK_BACK:
        return QString(QChar(8));
    case VK_TAB:
        return QString(QChar(9));
    case VK_RETURN:
        return QString(QChar(13));
    case VK_ESCAPE:
        return QString(QChar(27));
    default:
        break;
    }
    const bool ctrl = event.modifiers() & Qt::ControlModifier;
    const bool alt = event.modifiers() & Qt::AltModifier;
    // Ctrl+C has the code 'C' (67) and gives 67 - 65 + 1 = 3. With Alt held too, the text is used
    // instead, because Ctrl+Alt can type a printable character on some keyboard layouts.
    if (ctrl && !alt && vk >= 'A' && vk <= 'Z')
        return QString(QChar(vk - 'A' + 1));
    QString text;
    // Control characters and 0x7F in Qt's text are dropped, so a key that carries nothing else
    // types nothing, and Key then ties the native event to the key-down. The loop goes by UTF-16
    // units: a character outside the basic plane stays as two.
    for (QChar c : event.text())
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            text += c;
    return text;
}

// The way back from a character to a Qt key, for the key event DeliverNative makes when a handler
// changed the character. Qt numbers letter keys by their capitals, so 'a' is raised to 'A' (65),
// which is Qt::Key_A.
int QtKeyOfChar(QChar c)
{
    switch (c.unicode()) {
    case 8:
        return Qt::Key_Backspace;
    case 9:
        return Qt::Key_Tab;
    case 13:
        return Qt::Key_Return;
    case 27:
        return Qt::Key_Escape;
    default:
        return c.toUpper().unicode();
    }
}

// Sends an input message through the application's pre-processing; answers
// whether it is still to be dispatched (with the message as changed there).
bool PreProcess(TWinControl* control, TMessage& message)
{
    TApplication* app = Application();
    if (!app)
        return true;
    TMsg msg{control, message.Msg, message.WParam, message.LParam, GetCursorPos()};
    if (app->PreProcessMessage(msg))
        return false;
    // Callers must use the message as it stands after this call and not values they worked out
    // earlier; Key, for one, derives the CN_ message from the changed Msg.
    message.Msg = msg.Message;
    message.WParam = msg.WParam;
    message.LParam = msg.LParam;
    return true;
}

bool IsMouseInput(QEvent::Type type)
{
    // Enter and Leave are deliberately outside this set in effect: a disabled window still gets
    // them through Filter, and a capture does not divert them.
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove || type == QEvent::Wheel;
}

// While a control holds the capture, every mouse event of the application
// goes to it, as a client message in its coordinates.
class TCaptureRouter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        TControl* capture = GetCaptureControl();
        // Qt also shows an application filter the same input on its way through the native window
        // object. Taking only what is addressed to widgets keeps one click from being routed
        // twice.
        if (!capture || !watched->isWidgetType() || !IsMouseInput(event->type()))
            return false;
        TWidgetBridge::Guarded([&] { Route(capture, event); });
        // Consumed even when Route sent nothing, so the widget under the mouse never sees mouse
        // input while another control holds the capture.
        return true;
    }

private:
    static void Route(TControl* capture, QEvent* event)
    {
        // The capture may belong to a control without a window of its own. Pre-processing needs a
        // window, so the parent stands in there, while the message itself still goes to the
        // capturing control.
        auto* window = dynamic_cast<TWinControl*>(capture);
        if (!window)
            window = capture->GetParent();
        TMessage message;
        if (event->type() == QEvent::Wheel) {
            const auto& wheel = static_cast<const QWheelEvent&>(*event);
            const TPoint screen = ScreenPoint(wheel.globalPosition());
            RecordInputState(ShiftOf(wheel.modifiers(), wheel.buttons()));
            RecordCursorPos(screen);
            const auto delta = static_cast<uint16_t>(static_cast<int16_t>(wheel.angleDelta().y()));
            message = {WM_MOUSEWHEEL,
                       MouseKeys(wheel.modifiers(), wheel.buttons()) | (uintptr_t(delta) << 16),
                       PointToLParam(screen), 0};
        } else {
            const auto& mouse = static_cast<const QMouseEvent&>(*event);
            const TPoint screen = ScreenPoint(mouse.globalPosition());
            // Recorded before the test for an unknown button, so the input state and cursor
            // position stay current even when no message follows.
            RecordInputState(ShiftOf(mouse.modifiers(), mouse.buttons()));
            RecordCursorPos(screen);
            const uint32_t msg = MouseMessage(mouse);
            if (msg == 0)
                return;
            // Mouse messages carry the point relative to the capturing control, which may lie
            // outside its bounds; the wheel message above keeps screen coordinates.
            message = {msg, MouseKeys(mouse.modifiers(), mouse.buttons()),
                       PointToLParam(capture->ScreenToClient(screen)), 0};
        }
        if (window && PreProcess(window, message))
            capture->Perform(message.Msg, message.WParam, message.LParam);
    }
};

void EnsureCaptureRouter()
{
    // The QPointer turns null when the application object destroys the router, so a bridge built
    // under a later application object installs a new one. Without an application nothing happens,
    // and the next bridge tries again.
    static QPointer<TCaptureRouter> router;
    if (router || !qApp)
        return;
    // The application object owns the router (Qt parent).
    router = new TCaptureRouter(qApp);
    qApp->installEventFilter(router);
}

} // namespace

// Three sources are asked in order: a system shape the screen names for this number, an image the
// program registered under it, and last the fixed table in QtCursorShape.
QCursor QtCursor(TCursor cursor)
{
    if (Screen())
        if (const std::optional<TCursor> shape = Screen()->SystemCursor(cursor))
            return QCursor(QtCursorShape(*shape));
    if (Screen() && Screen()->HasCursor(cursor))
        try {
            // Only the first image of the cursor data is used, with the hot spot from its entry.
            // Data the reader rejects with an Exception gives the arrow, so a bad cursor does not
            // fail the caller.
            const TIcoReader reader(Screen()->GetCursors(cursor));
            const TIcoEntry& entry = reader.Entry(0);
            const QImage image = reader.Image(0).ToQImage(TDibAlpha::Straight);
            return QCursor(QPixmap::fromImage(image), entry.HotSpotX, entry.HotSpotY);
        } catch (const Exception&) {
            return QCursor(Qt::ArrowCursor);
        }
    return QCursor(QtCursorShape(cursor));
}

// Numbers without a case of their own, including ones a program made up, give the arrow. Several
// numbers share a shape where Qt has only one, as with the two drag cursors.
Qt::CursorShape QtCursorShape(TCursor cursor)
{
    switch (cursor) {
    case crNone:
        return Qt::BlankCursor;
    case crCross:
        return Qt::CrossCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    // Qt names the diagonals by their slant: SizeBDiag runs like a slash, from bottom left to top
    // right, and SizeFDiag like a backslash.
    case crSizeNESW:
        return Qt::SizeBDiagCursor;
    case crSizeNS:
        return Qt::SizeVerCursor;
    case crSizeNWSE:
        return Qt::SizeFDiagCursor;
    case crSizeWE:
        return Qt::SizeHorCursor;
    case crUpArrow:
        return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait:
        return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag:
        return Qt::DragCopyCursor;
    case crNoDrop:
    case crNo:
        return Qt::ForbiddenCursor;
    case crHSplit:
        return Qt::SplitHCursor;
    case crVSplit:
        return Qt::SplitVCursor;
    case crAppStart:
        return Qt::BusyCursor;
    case crHelp:
        return Qt::WhatsThisCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crSizeAll:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// ===========================================================================
// TControlWidget

TControlWidget::TControlWidget(TWinControl* control) : FControl(control)
{
    // Tells Qt not to erase the background before a paint, which would flicker. The image drawn in
    // paintEvent is therefore all that fills the widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TControlWidget::paintEvent(QPaintEvent* event)
{
    try {
        FControl->PaintBuffer();
    } catch (...) {
        // A message box cannot open in the middle of a paint: report later.
        std::exception_ptr error = std::current_exception();
        // The exception pointer is copied into the lambda and keeps the exception alive until the
        // event loop runs it. The application is looked up again then, because it may be gone. The
        // current paint goes on with the buffer as it is.
        QTimer::singleShot(0, [error] {
            if (TApplication* app = Application())
                app->HandleException(error, nullptr);
        });
    }
    const QImage& buffer = FControl->Buffer();
    // Limits the drawing to what the buffer covers. The same rectangle serves as source and
    // target, so pixels are copied unscaled: a 200 wide request on a 150 wide buffer draws 150.
    const QRect shown = event->rect() & buffer.rect();
    QPainter painter(this);
    painter.drawImage(shown, buffer, shown);
}

// Refuses Qt's own focus change on Tab; dialog keys are settled by the CN_ messages that Key
// sends.
bool TControlWidget::focusNextPrevChild(bool /*next*/)
{
    return false;
}

// ===========================================================================
// TWidgetBridge

// The Qt event a message is being dispatched for.
struct TWidgetBridge::TNative {
    uint32_t Msg;
    // The value Send was given, kept so that DeliverNative can tell whether a handler has changed
    // the key or character since.
    uintptr_t WParam;
    // Null when the message has no Qt event to hand on, as for the key-down of a key that also
    // types characters.
    QEvent* Event;
    // False when the message carries just one of several characters the event typed.
    bool WholeEvent;
    // Limits the event to one delivery per message, however often DeliverNative is called.
    bool Delivered;
    // The record of the Send that was running when this one began. Records live on the stack of
    // their Send call and form a chain with the innermost first.
    TNative* Outer;
};

namespace {

// The leave notices asked for, by window: TME_LEAVE alone for the client
// area, with TME_NONCLIENT for the frame.
QHash<const QWidget*, uint32_t>& LeaveTracking()
{
    static QHash<const QWidget*, uint32_t> tracking;
    return tracking;
}

// The hover notices asked for, by window: where the mouse came to rest
// (screen) and the clock that runs while it stays there.
struct THover {
    TPoint Rest;
    // The widget owns the timer as its Qt parent, so the pointer may turn null while the entry is
    // still in the table.
    QPointer<QTimer> Clock;
};

QHash<const QWidget*, THover>& HoverTracking()
{
    static QHash<const QWidget*, THover> tracking;
    return tracking;
}

// Does nothing for a window without an entry, so callers need not check first.
void EndHover(const QWidget* widget)
{
    const auto found = HoverTracking().find(widget);
    if (found == HoverTracking().end())
        return;
    // The clock may be the one whose tick runs now.
    if (found->Clock) {
        found->Clock->stop();
        found->Clock->deleteLater();
    }
    HoverTracking().erase(found);
}

// The clock ran out: the window hears the hover notice once.
void Hovered(QWidget* widget)
{
    const auto found = HoverTracking().find(widget);
    if (found == HoverTracking().end())
        return;
    // Copied out because EndHover erases the entry. Ending the wait before the message also means
    // that a handler which asks for hover again gets a fresh entry that is not thrown away
    // afterwards.
    const TPoint rest = found->Rest;
    EndHover(widget);
    TWinControl* control = TWidgetBridge::ControlOf(widget);
    TWidgetBridge::Guarded([&] {
        control->Perform(WM_MOUSEHOVER,
                         MouseKeys(QApplication::keyboardModifiers(), QApplication::mouseButtons()),
                         PointToLParam(control->ScreenToClient(rest)));
    });
}

// The wait starts again, for the hover time of the moment.
void RestAt(THover& hover, const TPoint& screen)
{
    hover.Rest = screen;
    // Starting a running timer begins its wait anew, which is how each larger move puts off the
    // notice. The lower bound keeps a negative interval from reaching the timer.
    hover.Clock->start(std::max(0, MouseHoverTime()));
}

void StartHover(QWidget* widget)
{
    // A second request while one is waiting reuses the entry and its timer, and only restarts the
    // wait from the current cursor position.
    THover& hover = HoverTracking()[widget];
    if (!hover.Clock) {
        hover.Clock = new QTimer(widget);
        hover.Clock->setSingleShot(true);
        QObject::connect(hover.Clock, &QTimer::timeout, widget, [widget] { Hovered(widget); });
    }
    RestAt(hover, GetCursorPos());
}

// The mouse moved in the client area: a move out of the square around
// where it rested starts the wait again from there.
void MovedInClientArea(const QWidget* widget, const TPoint& screen)
{
    const auto found = HoverTracking().find(widget);
    if (found == HoverTracking().end() || !found->Clock)
        return;
    // With a hover size of 4 the half is 2: a move of 2 pixels on either axis still counts as
    // resting, a move of 3 restarts the wait. Distances are taken from the resting point, so slow
    // drift adds up.
    const int32_t half = MouseHoverSize() / 2;
    if (std::abs(screen.X - found->Rest.X) <= half && std::abs(screen.Y - found->Rest.Y) <= half)
        return;
    RestAt(*found, screen);
}

// The mouse left the parts (TME_LEAVE the client area, TME_NONCLIENT the
// frame) of the window: where it was tracked, its control hears the leave
// notice once. Leaving the client area ends a hover wait.
void NoticeLeaving(QWidget* widget, uint32_t parts)
{
    if (parts & TME_LEAVE)
        EndHover(widget);
    const auto found = LeaveTracking().find(widget);
    if (found == LeaveTracking().end())
        return;
    // With both kinds tracked and only the client area left, the client request is cleared and the
    // frame's stays. Requests are cleared before the messages go out, so one made inside a leave
    // handler survives, and the iterator is not used after foreign code has run.
    const uint32_t left = *found & parts;
    if ((*found &= ~left) == 0)
        LeaveTracking().erase(found);
    TWinControl* control = TWidgetBridge::ControlOf(widget);
    const QPointer<QWidget> alive(widget);
    if (left & TME_LEAVE)
        control->Perform(WM_MOUSELEAVE);
    // The first notice may have destroyed the window, so the second needs the check.
    if ((left & TME_NONCLIENT) && alive)
        control->Perform(WM_NCMOUSELEAVE);
}

// The mouse over a window is outside every window above it.
void NoticeLeavingParents(QWidget* widget)
{
    // Qt sends a parent no Leave when the mouse passes into its child, so the child's mouse events
    // must report it. The parents are collected first because a notice may destroy windows or
    // change the tables in the middle of the walk.
    std::vector<QPointer<QWidget>> parents;
    for (QWidget* above = widget->parentWidget(); above; above = above->parentWidget())
        if (LeaveTracking().contains(above) || HoverTracking().contains(above))
            parents.emplace_back(above);
    for (const QPointer<QWidget>& above : parents)
        if (above)
            NoticeLeaving(above, TME_LEAVE | TME_NONCLIENT);
}

} // namespace

bool TrackMouseEvent(TWinControl* control, uint32_t flags)
{
    if (!control || !control->HandleAllocated() || !(flags & (TME_LEAVE | TME_HOVER)) ||
        (flags & (TME_HOVER | TME_NONCLIENT)) == (TME_HOVER | TME_NONCLIENT))
        return false;
    QWidget* widget = control->Widget();
    // Requests add up: one call for the client area and a later one for the frame leave both flags
    // set. A call with TME_NONCLIENT counts for the frame only.
    if (flags & TME_LEAVE)
        LeaveTracking()[widget] |= flags & TME_NONCLIENT ? TME_NONCLIENT : TME_LEAVE;
    if (flags & TME_HOVER)
        StartHover(widget);
    return true;
}

// True from the request until the notice is sent or the wait is ended by the mouse leaving or the
// bridge going away.
bool HoverTracked(const TWinControl* control)
{
    return control && control->HandleAllocated() && HoverTracking().contains(control->Widget());
}

TWidgetBridge::TWidgetBridge(TWinControl* control, QWidget* widget) : FControl(control), FWidget(widget)
{
    EnsureCaptureRouter();
    WatchSystemChanges();
    Registry().insert(widget, control);
    widget->installEventFilter(this);
}

TWidgetBridge::~TWidgetBridge()
{
    // Uses the widget, which must therefore still exist when its bridge is destroyed.
    FWidget->removeEventFilter(this);
    Registry().remove(FWidget);
    LeaveTracking().remove(FWidget);
    EndHover(FWidget);
}

// Climbs to the nearest registered widget, so a plain Qt child inside a control answers with that
// control. Null when no ancestor has one.
TWinControl* TWidgetBridge::ControlOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (TWinControl* control = Registry().value(w))
            return control;
    return nullptr;
}

void TWidgetBridge::ReportException(TObject* sender)
{
    if (TApplication* app = Application()) {
        app->HandleException(sender);
        return;
    }
    try {
        // Throws the current exception again to learn its type. That requires a caller inside a
        // catch block; anywhere else a bare throw ends the program.
        throw;
    } catch (const std::exception& e) {
        qWarning("Unhandled exception in a window: %s", e.what());
    } catch (...) {
        qWarning("Unhandled exception in a window");
    }
}

bool TWidgetBridge::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != FWidget)
        return false;
    // The starting value stands when Filter throws before the assignment, so a half-handled event
    // counts as consumed.
    bool consumed = true;
    Guarded([&] { consumed = Filter(event); });
    // A consumed event stops here: Qt would hand input its widget ignored
    // on to the parent, which the platform never does. A close request is
    // answered by the form's own close, which hides or frees it when it
    // agrees: accepted, Qt would destroy the window under a form that
    // chose to stay open.
    if (consumed && event->type() != QEvent::Close)
        event->accept();
    return consumed;
}

// True means the messages took the place of Qt's handling; false lets the widget process the event
// as well, which focus, activation, geometry and enter or leave events need for Qt's own
// bookkeeping.
bool TWidgetBridge::Filter(QEvent* event)
{
    // A disabled window, or one inside a disabled container, gets no mouse
    // input at all: the click is lost, not handed to the parent.
    if (IsMouseInput(event->type()) && !FWidget->isEnabled())
        return true;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return Mouse(static_cast<QMouseEvent*>(event));
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const TPoint screen = ScreenPoint(wheel->globalPosition());
        RecordInputState(ShiftOf(wheel->modifiers(), wheel->buttons()));
        RecordCursorPos(screen);
        // The step through a signed and then an unsigned 16-bit value keeps the sign inside one
        // word: -120 becomes 0xFF88 and, shifted, 0xFF880000. Shifting the signed number directly
        // would set the bits above as well.
        const auto delta = static_cast<uint16_t>(static_cast<int16_t>(wheel->angleDelta().y()));
        TMessage message{WM_MOUSEWHEEL,
                         MouseKeys(wheel->modifiers(), wheel->buttons()) | (uintptr_t(delta) << 16),
                         PointToLParam(screen), 0};
        // A purely horizontal scroll has a vertical delta of 0 and ends here without a message.
        if (delta != 0 && PreProcess(FControl, message))
            Send(message, event);
        return true;
    }
    case QEvent::Gesture: {
        auto* gestures = static_cast<QGestureEvent*>(event);
        for (QGesture* gesture : gestures->gestures()) {
            TGestureEventInfo info;
            // The message carries a pointer to a local, valid only while Perform runs.
            if (GestureInfoOf(*gesture, *FWidget, FControl->GetTouch()->GetInteractiveGestures(), info))
                FControl->Perform(WM_GESTURE, 0, PointerToParam(&info));
        }
        return true;
    }
    case QEvent::KeyPress:
        return Key(static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease:
        return KeyUp(static_cast<QKeyEvent*>(event));
    case QEvent::InputMethod:
        return Composed(static_cast<QInputMethodEvent*>(event));
    case QEvent::ContextMenu:
        // Mouse requests come from the right button's release; the keyboard
        // asks at no point.
        if (static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard)
            FControl->Perform(WM_CONTEXTMENU, 0, MakeLParam(-1, -1));
        return true;
    case QEvent::Enter:
        RecordCursorPos(ScreenPoint(static_cast<QEnterEvent*>(event)->globalPosition()));
        FControl->Perform(CM_MOUSEENTER, 0, PointerToParam(static_cast<TControl*>(FControl)));
        return false;
    case QEvent::Leave: {
        // The test below goes through this local and not a member, because the bridge itself may
        // be gone once the window is.
        const QPointer<QWidget> alive(FWidget);
        FControl->Perform(CM_MOUSELEAVE, 0, PointerToParam(static_cast<TControl*>(FControl)));
        if (alive)
            NoticeLeaving(FWidget, TME_LEAVE | TME_NONCLIENT);
        return false;
    }
    // The control is asked at every focus change, so one whose answer depends on its state is read
    // afresh each time.
    case QEvent::FocusIn:
        // Controls that take characters take them from input methods too.
        FWidget->setAttribute(Qt::WA_InputMethodEnabled,
                              (FControl->Perform(WM_GETDLGCODE) & DLGC_WANTCHARS) != 0);
        FControl->Perform(WM_SETFOCUS);
        return false;
    case QEvent::FocusOut:
        FControl->Perform(WM_KILLFOCUS);
        return false;
    case QEvent::WindowActivate:
        if (FWidget->isWindow()) {
            // A window manager may tell the size of its frame only as it
            // shows the window, with no move: by the time it activates the
            // window, the frame is known.
            FControl->WindowGeometryChanged();
            FControl->Perform(CM_ACTIVATE);
        }
        return false;
    case QEvent::WindowDeactivate:
        if (FWidget->isWindow())
            FControl->Perform(CM_DEACTIVATE);
        return false;
    case QEvent::Close:
        if (!FWidget->isWindow())
            return false;
        // Qt asks every window to close as the program ends; the program's
        // end was already agreed to, so no form asks its close query again.
        if (Application() && Application()->GetTerminated()) {
            event->accept();
            return true;
        }
        event->ignore();
        FControl->Perform(WM_CLOSE);
        return true;
    case QEvent::Move:
    case QEvent::Resize:
        if (FWidget->isWindow())
            FControl->WindowGeometryChanged();
        return false;
    default:
        return false;
    }
}

// The order matters: input state and cursor position are recorded first so handlers find them
// current, then the hit test decides between frame and client area, then leave notices go out, and
// only then the message itself. Each step that runs handlers is followed by a check that the
// window still exists.
bool TWidgetBridge::Mouse(QMouseEvent* event)
{
    const TPoint screen = ScreenPoint(event->globalPosition());
    RecordInputState(ShiftOf(event->modifiers(), event->buttons()));
    RecordCursorPos(screen);
    const uint32_t msg = MouseMessage(*event);
    if (msg == 0)
        return true;
    const QPointer<QWidget> alive(FWidget);
    // Asking by message lets a control declare parts of its own surface to be frame, such as a
    // caption it draws itself.
    const intptr_t hit = FControl->Perform(WM_NCHITTEST, 0, PointToLParam(screen));
    if (!alive)
        return true;
    const bool onFrame = hit != HTCLIENT && hit != HTNOWHERE && hit != HTTRANSPARENT;
    NoticeLeavingParents(FWidget);
    // Being over one part means having left the other: on the frame the client area is left, in
    // the client area the frame.
    if (alive)
        NoticeLeaving(FWidget, onFrame ? TME_LEAVE : TME_NONCLIENT);
    if (!alive)
        return true;
    // Only moves can restart a hover wait; a button press leaves the clock running.
    if (!onFrame && msg == WM_MOUSEMOVE)
        MovedInClientArea(FWidget, screen);
    TMessage message;
    if (onFrame) {
        // The fixed distance is 0x0200 - 0x00A0 = 0x0160, so a left press, 0x0201, becomes 0x00A1,
        // its frame counterpart. Frame messages carry the hit code and the screen point, client
        // ones the key flags and the client point.
        message = {msg - NonClientOffset, static_cast<uintptr_t>(hit), PointToLParam(screen), 0};
    } else {
        const TPoint client = FControl->ScreenToClient(screen);
        message = {msg, MouseKeys(event->modifiers(), event->buttons()), PointToLParam(client), 0};
    }
    if (PreProcess(FControl, message))
        Send(message, event);
    return true;
}

// One key press gives up to one key-down and then one message per character typed. Each passes
// pre-processing, then the control's CN_ form for shortcuts and dialog keys, then Send. A key-down
// taken at any of these stages before Send also drops the characters.
bool TWidgetBridge::Key(QKeyEvent* event)
{
    const uint16_t vk = VirtualKey(*event);
    TShiftState state = ShiftOf(event->modifiers(), QApplication::mouseButtons());
    // A modifier key counts as held from its own key-down on, whether or not Qt already lists it
    // among the modifiers.
    if (vk == VK_SHIFT)
        state.Include(ssShift);
    else if (vk == VK_CONTROL)
        state.Include(ssCtrl);
    else if (vk == VK_MENU)
        state.Include(ssAlt);
    RecordInputState(state);
    const bool alt = state.Contains(ssAlt);
    // KF_ALTDOWN belongs to the high word of the key data, 0x2000 there being bit 29 of the whole.
    // The repeat count and scan code are left at 0.
    const intptr_t keyData = alt ? (KF_ALTDOWN << 16) : 0;
    // Worked out before any handler runs, so a handler that changes the key-down does not change
    // the characters that follow.
    const QString typed = TypedText(*event, vk);
    const QPointer<QWidget> alive(FWidget);
    if (vk != 0) {
        TMessage message{alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, keyData, 0};
        if (!PreProcess(FControl, message) || !alive)
            return true;
        // Shortcuts and dialog keys take the key before the control sees it.
        if (FControl->Perform(message.Msg + CN_BASE, message.WParam, message.LParam) != 0 || !alive)
            return true;
        // A key that types characters reaches Qt with them, not here.
        if (!Send(message, typed.isEmpty() ? event : nullptr))
            return true;
    }
    for (QChar c : typed) {
        TMessage message{alt ? WM_SYSCHAR : WM_CHAR, c.unicode(), keyData, 0};
        if (!PreProcess(FControl, message) || !alive)
            return true;
        // Unlike with the key-down, a character taken here is only skipped, and the loop goes on
        // with the next.
        const bool dialogChar = FControl->Perform(message.Msg + CN_BASE, message.WParam, message.LParam) != 0;
        if (!alive)
            return true;
        // The event holds the whole text, so it may stand for a message only when there is a
        // single character. For a text "ab", handing it on with both messages would insert "abab".
        if (!dialogChar && !Send(message, event, typed.size() == 1))
            return true;
    }
    return true;
}

// Committed text arrives as characters alone, with no key-down before them and no Alt form. Send
// gets no event, so DeliverNative has nothing to hand on for them.
bool TWidgetBridge::Composed(QInputMethodEvent* event)
{
    const QPointer<QWidget> alive(FWidget);
    for (QChar c : event->commitString()) {
        TMessage message{WM_CHAR, c.unicode(), 0, 0};
        if (!PreProcess(FControl, message) || !alive)
            return true;
        const bool dialogChar = FControl->Perform(CN_CHAR, message.WParam, message.LParam) != 0;
        if (!alive)
            return true;
        if (!dialogChar && !Send(message, nullptr))
            return true;
    }
    return true;
}

bool TWidgetBridge::KeyUp(QKeyEvent* event)
{
    // The platform repeats key-downs only.
    if (event->isAutoRepeat())
        return true;
    const uint16_t vk = VirtualKey(*event);
    TShiftState state = ShiftOf(event->modifiers(), QApplication::mouseButtons());
    // The mirror of Key: the released modifier is taken out even if Qt still lists it, so handlers
    // of its key-up already see it as up.
    if (vk == VK_SHIFT)
        state.Exclude(ssShift);
    else if (vk == VK_CONTROL)
        state.Exclude(ssCtrl);
    else if (vk == VK_MENU)
        state.Exclude(ssAlt);
    RecordInputState(state);
    if (vk == 0)
        return true;
    const bool alt = state.Contains(ssAlt);
    TMessage message{alt ? WM_SYSKEYUP : WM_KEYUP, vk, alt ? (KF_ALTDOWN << 16) : 0, 0};
    if (PreProcess(FControl, message))
        Send(message, event);
    return true;
}

// Makes the event available to DeliverNative for exactly as long as the control handles the
// message. Answers false when the window was destroyed meanwhile; the caller must then return
// without touching the bridge.
bool TWidgetBridge::Send(TMessage& message, QEvent* native, bool wholeEvent)
{
    const QPointer<QWidget> alive(FWidget);
    TNative record{message.Msg, message.WParam, native, wholeEvent, false, FNative};
    FNative = &record;
    try {
        FControl->WndProc(message);
    } catch (...) {
        // The chain is put back on an exception too, or FNative would point into a stack frame
        // that is gone. If the window died, the member may have died with it and is left alone.
        if (alive)
            FNative = record.Outer;
        throw;
    }
    if (!alive)
        return false;
    FNative = record.Outer;
    return true;
}

void TWidgetBridge::DeliverNative(const TMessage& message)
{
    TNative* record = FNative;
    // Nothing happens outside a Send, on a second call, for a message without an event, or when
    // the message is not the one being dispatched, such as another message performed from within
    // the handler.
    if (!record || record->Delivered || !record->Event || record->Msg != message.Msg)
        return;
    // Set before the delivery, so a call made again from inside the widget's handling cannot
    // deliver the event twice.
    record->Delivered = true;
    QObject* target = FWidget;
    if (record->Event->type() == QEvent::KeyPress || record->Event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(record->Event);
        // Qt would move its own focus on Tab.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            return;
        // A rewritten character, or one of several, cannot be told by the original event. If a
        // handler turns ',' (44) into '.' (46), the widget gets a new key press with key 46 and
        // text "."; the original modifiers are kept.
        if (message.Msg == WM_CHAR && (message.WParam != record->WParam || !record->WholeEvent)) {
            const QChar c(static_cast<char16_t>(message.WParam));
            QKeyEvent changed(QEvent::KeyPress, QtKeyOfChar(c), key->modifiers(), QString(c));
            target->event(&changed);
            return;
        }
        // A key message whose code a handler changed is not handed on, so setting the code to 0
        // keeps the key from Qt's own handling.
        if (message.WParam != record->WParam)
            return;
    }
    // Calling event directly passes by the event filters, so the bridge does not turn the same
    // event into a message again. The QObject pointer is needed because QWidget declares event
    // protected.
    target->event(record->Event);
}

// This and the functions below open the file-local translations to other code, so events handled
// elsewhere get the same codes, characters and flags as those sent through a bridge.
uint16_t VirtualKeyOf(const QKeyEvent& event)
{
    return VirtualKey(event);
}

QString TypedTextOf(const QKeyEvent& event)
{
    return TypedText(event, VirtualKey(event));
}

uintptr_t MouseKeysOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    return MouseKeys(modifiers, buttons);
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    return ShiftOf(modifiers, buttons);
}
