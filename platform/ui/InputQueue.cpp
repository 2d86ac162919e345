/*
 * Clones mouse and keyboard events into entries that a modal loop reads as TMsg records. An
 * application-wide event filter fills FHeld while Qt processes events, and PeekMessage and
 * WaitMessage are what run that processing. RemoveMessage moves the front entry into FRemoved, and
 * DispatchMessage and TranslateMessage work on that removed entry, so removal has to come first.
 * Dispatch sends the stored clone with a flag raised that lets it past the filter, while
 * translation puts character entries at the front of the queue. Destruction takes the filter out
 * before it posts what remains.
 */
#include "platform/ui/InputQueue.h"

#include "platform/ui/WidgetBridge.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QWheelEvent>

#include <vector>

// One held input: the message the loop sees, plus the Qt event that stands behind it. Character
// entries made by TranslateMessage have neither Receiver nor Event, so dispatching them does
// nothing and the destructor skips them. Receiver is a QPointer because the widget may be
// destroyed while its input waits.
struct TInputQueue::TEntry {
    TMsg Msg;
    QPointer<QObject> Receiver;
    std::unique_ptr<QEvent> Event;
    // The characters a key down types (TranslateMessage).
    QString Typed;
};

namespace {

bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return true;
    default:
        return false;
    }
}

uint32_t MouseMessage(const QMouseEvent& event)
{
    const auto button = event.button();
    switch (event.type()) {
    case QEvent::MouseButtonPress:
        return button == Qt::RightButton ? WM_RBUTTONDOWN : button == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
    case QEvent::MouseButtonDblClick:
        return button == Qt::RightButton ? WM_RBUTTONDBLCLK
                                         : button == Qt::MiddleButton ? WM_MBUTTONDBLCLK : WM_LBUTTONDBLCLK;
    case QEvent::MouseButtonRelease:
        return button == Qt::RightButton ? WM_RBUTTONUP : button == Qt::MiddleButton ? WM_MBUTTONUP : WM_LBUTTONUP;
    // IsInput lets four mouse event types through, so of those just MouseMove arrives here.
    default:
        return WM_MOUSEMOVE;
    }
}

} // namespace

class TInputQueue::TFilter : public QObject {
public:
    explicit TFilter(std::deque<std::unique_ptr<TEntry>>& held) : FHeld(held)
    {
        qApp->installEventFilter(this);
        // The vector is in order of creation, so its back is the newest filter; taking that one
        // out hands the holding back to the one before it.
        Nested().push_back(this);
    }
    ~TFilter() override
    {
        qApp->removeEventFilter(this);
        std::erase(Nested(), this);
    }

    // Raised by DispatchMessage while it sends a removed event; without it the filter would catch
    // that event and queue it again.
    bool FDispatching = false;

    // Queues made while another exists (a loop inside a loop): only the
    // newest holds input back, so what it dispatches reaches its window
    // rather than the outer loop's queue.
    static std::vector<TFilter*>& Nested()
    {
        static std::vector<TFilter*> filters;
        return filters;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Events for objects that are not widgets pass: Qt first delivers input to the QWindow and
        // derives the widget's event from that, so stopping it there would leave no widget event
        // to hold.
        if (FDispatching || Nested().back() != this || !IsInput(event->type()) || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        auto entry = std::make_unique<TEntry>();
        entry->Receiver = widget;
        // Qt's event lives only for the duration of its delivery, so the entry keeps its own
        // clone.
        entry->Event.reset(event->clone());
        TMsg& msg = entry->Msg;
        msg.Control = TWidgetBridge::ControlOf(widget);
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool alt = key->modifiers() & Qt::AltModifier;
            const uint16_t vk = VirtualKeyOf(*key);
            // Qt reports a repeating key as release and press pairs. The repeated releases are
            // swallowed without an entry, so the loop sees a run of key downs and one final key
            // up.
            if (event->type() == QEvent::KeyRelease && key->isAutoRepeat())
                return true;
            TShiftState state = ShiftStateOf(key->modifiers(), QApplication::mouseButtons());
            // The state of a modifier key's own event is set by hand: its press counts as held and
            // its release as not held, whatever the event's modifiers say.
            if (vk == VK_MENU)
                event->type() == QEvent::KeyPress ? state.Include(ssAlt) : state.Exclude(ssAlt);
            else if (vk == VK_CONTROL)
                event->type() == QEvent::KeyPress ? state.Include(ssCtrl) : state.Exclude(ssCtrl);
            else if (vk == VK_SHIFT)
                event->type() == QEvent::KeyPress ? state.Include(ssShift) : state.Exclude(ssShift);
            RecordInputState(state);
            msg.Message = event->type() == QEvent::KeyPress ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN)
                                                            : (alt ? WM_SYSKEYUP : WM_KEYUP);
            msg.WParam = vk;
            // KF_ALTDOWN is a flag of the high word of LParam, hence the shift by 16.
            msg.LParam = alt ? (KF_ALTDOWN << 16) : 0;
            msg.Pt = GetCursorPos();
            if (event->type() == QEvent::KeyPress)
                entry->Typed = TypedTextOf(*key);
        } else if (event->type() == QEvent::Wheel) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            msg.Message = WM_MOUSEWHEEL;
            msg.Pt = {qRound(wheel->globalPosition().x()), qRound(wheel->globalPosition().y())};
            const auto delta = static_cast<int16_t>(wheel->angleDelta().y());
            // The signed delta goes in the high word, the keys and buttons in the low one. A delta
            // of -120 becomes 0xFF88 and then 0xFF880000; without the step through uint16_t its
            // sign would fill the upper bits of a 64-bit WParam.
            msg.WParam = (static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16) |
                         MouseKeysOf(wheel->modifiers(), wheel->buttons());
            msg.LParam = PointToLParam(msg.Pt);
            RecordCursorPos(msg.Pt);
        } else {
            auto* mouse = static_cast<QMouseEvent*>(event);
            msg.Message = MouseMessage(*mouse);
            msg.Pt = {qRound(mouse->globalPosition().x()), qRound(mouse->globalPosition().y())};
            msg.WParam = MouseKeysOf(mouse->modifiers(), mouse->buttons());
            // Button and move messages carry client coordinates in LParam, while the wheel message
            // above carries screen coordinates. Without a control there is nothing to convert to,
            // so the screen point stays.
            const TPoint client = msg.Control ? msg.Control->ScreenToClient(msg.Pt) : msg.Pt;
            msg.LParam = PointToLParam(client);
            RecordCursorPos(msg.Pt);
            RecordInputState(ShiftStateOf(mouse->modifiers(), mouse->buttons()));
        }
        FHeld.push_back(std::move(entry));
        return true;
    }

private:
    std::deque<std::unique_ptr<TEntry>>& FHeld;
};

TInputQueue::TInputQueue() : FFilter(std::make_unique<TFilter>(FHeld)) {}

TInputQueue::~TInputQueue()
{
    // The filter goes first, so this queue cannot catch again what it posts. If an outer queue
    // exists, its filter is now the newest and holds these events in its turn.
    FFilter.reset();
    // What the loop left is delivered now, in order.
    for (auto& entry : FHeld)
        if (entry->Receiver && entry->Event)
            QCoreApplication::postEvent(entry->Receiver, entry->Event.release());
}

bool TInputQueue::PeekMessage(TMsg& msg)
{
    // Events are processed just when nothing is held; the filter fills FHeld during that call,
    // hence the second test.
    if (FHeld.empty())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (FHeld.empty())
        return false;
    msg = FHeld.front()->Msg;
    return true;
}

void TInputQueue::RemoveMessage()
{
    if (FHeld.empty())
        return;
    // Replaces the entry removed before, so only the latest removed input can still be dispatched
    // or translated.
    FRemoved = std::move(FHeld.front());
    FHeld.pop_front();
}

void TInputQueue::DeferMessage()
{
    if (FHeld.empty())
        return;
    // With A, B, C held the order becomes B, C, A; a single entry stays where it is.
    FHeld.push_back(std::move(FHeld.front()));
    FHeld.pop_front();
}

void TInputQueue::DispatchMessage(const TMsg& msg)
{
    // Does nothing when the widget has been destroyed, when the entry is a character without an
    // event, or when msg is of another kind than the removed input.
    if (!FRemoved || !FRemoved->Receiver || !FRemoved->Event || FRemoved->Msg.Message != msg.Message)
        return;
    FFilter->FDispatching = true;
    try {
        QCoreApplication::sendEvent(FRemoved->Receiver, FRemoved->Event.get());
    } catch (...) {
        // The flag must drop on an exception too, or the filter would let later input through to
        // the windows.
        FFilter->FDispatching = false;
        throw;
    }
    FFilter->FDispatching = false;
}

void TInputQueue::TranslateMessage(const TMsg& msg)
{
    if (!FRemoved || FRemoved->Msg.Message != msg.Message || FRemoved->Typed.isEmpty())
        return;
    const bool alt = msg.Message == WM_SYSKEYDOWN;
    // Goes backwards because each entry is pushed to the front: for "ab" first b, then a, which
    // leaves a, b ahead of the input already held.
    for (qsizetype i = FRemoved->Typed.size(); i-- > 0;) {
        auto entry = std::make_unique<TEntry>();
        entry->Msg = msg;
        entry->Msg.Message = alt ? WM_SYSCHAR : WM_CHAR;
        entry->Msg.WParam = FRemoved->Typed[i].unicode();
        FHeld.push_front(std::move(entry));
    }
}

void TInputQueue::WaitMessage()
{
    // Input already held must not wait for a further event. The call below may also return for a
    // timer or a paint, so the loop has to peek again afterwards.
    if (!FHeld.empty())
        return;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TInputQueue::DiscardCharacters()
{
    std::erase_if(FHeld, [](const std::unique_ptr<TEntry>& e) {
        return e->Msg.Message == WM_CHAR || e->Msg.Message == WM_SYSCHAR;
    });
}
