#include "platform/ui/XDesktop.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QtEndian>

#ifdef VELMIRA_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <vector>

#ifdef VELMIRA_HAVE_XCB
namespace {

xcb_connection_t* QtConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t Root(xcb_connection_t* connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// The atom of that name, none when the server has no such atom yet.
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// A window's property as the server keeps it: its format (8, 16 or 32; 0
// when the property or the window is not there) and its bytes.
struct TProperty {
    uint8_t Format = 0;
    QByteArray Value;
};

TProperty ReadProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, uint32_t longLength)
{
    TProperty result;
    if (property == XCB_ATOM_NONE)
        return result;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, longLength),
        nullptr);
    if (reply && reply->format != 0) {
        result.Format = reply->format;
        result.Value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                                  xcb_get_property_value_length(reply));
    }
    std::free(reply);
    return result;
}

// The 32-bit values of a window's property; empty when it is not set.
std::vector<uint32_t> Values32(xcb_connection_t* connection, xcb_window_t window, const char* name)
{
    const TProperty property = ReadProperty(connection, window, InternAtom(connection, name), 1024);
    std::vector<uint32_t> values;
    if (property.Format != 32)
        return values;
    values.resize(size_t(property.Value.size()) / sizeof(uint32_t));
    std::memcpy(values.data(), property.Value.constData(), values.size() * sizeof(uint32_t));
    return values;
}

// _NET_FRAME_EXTENTS (left, right, top, bottom) as a rectangle of margins.
std::optional<TRect> FrameExtentsOf(xcb_connection_t* connection, xcb_window_t window)
{
    const std::vector<uint32_t> value = Values32(connection, window, "_NET_FRAME_EXTENTS");
    if (value.size() != 4)
        return std::nullopt;
    return TRect{int32_t(value[0]), int32_t(value[2]), int32_t(value[1]), int32_t(value[3])};
}

// A window the window manager frames: no popup, hint or frameless window.
bool FramedWindow(const QWidget& window)
{
    const Qt::WindowType type = window.windowType();
    return window.isWindow() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen &&
           !window.windowFlags().testFlag(Qt::FramelessWindowHint) &&
           !window.windowFlags().testFlag(Qt::X11BypassWindowManagerHint);
}

// The frame the window manager last announced on a framed window of this
// program in its normal state (a maximised window may lose its borders).
std::optional<TRect>& LastFrameExtents()
{
    static std::optional<TRect> extents;
    return extents;
}

void NoteFrameExtents(const QWidget& window, const std::optional<TRect>& extents)
{
    if (extents && *extents != TRect{} && FramedWindow(window) && window.windowState() == Qt::WindowNoState)
        LastFrameExtents() = extents;
}

// A window manager runs: its check window names itself, so one that has
// gone is not taken for one that runs.
bool WindowManagerRuns(xcb_connection_t* connection)
{
    const std::vector<uint32_t> check = Values32(connection, Root(connection), "_NET_SUPPORTING_WM_CHECK");
    return check.size() == 1 && Values32(connection, check[0], "_NET_SUPPORTING_WM_CHECK") == check;
}

// The running window manager says it supports that hint.
bool WindowManagerSupports(xcb_connection_t* connection, const char* hint)
{
    const xcb_atom_t wanted = InternAtom(connection, hint);
    for (const uint32_t atom : Values32(connection, Root(connection), "_NET_SUPPORTED"))
        if (atom == wanted && wanted != XCB_ATOM_NONE)
            return true;
    return false;
}

// How long a window waits, before it first shows, for the window manager
// to tell its frame: it answers in a few milliseconds, unless the machine
// is very busy; the frame last seen stands in after that.
constexpr std::chrono::milliseconds kFrameAnswerPatience{1500};

std::optional<TRect> AskFrameExtents(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_atom_t extents = InternAtom(connection, "_NET_FRAME_EXTENTS");
    // An answer to an earlier question is not this one's.
    xcb_delete_property(connection, window, extents);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = InternAtom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(connection, 0, Root(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
    // Qt reads the connection's events on a thread of its own, so the
    // property's arrival is watched by asking for it.
    const auto deadline = std::chrono::steady_clock::now() + kFrameAnswerPatience;
    for (;;) {
        if (std::optional<TRect> answer = FrameExtentsOf(connection, window))
            return answer;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Drops a window's ConfigureNotify events that the X server sent before the
// program's last request to move or resize it: Qt would otherwise take the
// older geometry for the window's own for a while, and the program act on it.
class TStaleGeometryFilter : public QObject, public QAbstractNativeEventFilter {
public:
    explicit TStaleGeometryFilter(QObject* application) : QObject(application)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    void NoteRequest(xcb_window_t window, uint32_t sequence) { FLastRequest[window] = sequence; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_DESTROY_NOTIFY) {
            // Its id may be given to another window.
            FLastRequest.erase(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
            return false;
        }
        if (type != XCB_CONFIGURE_NOTIFY)
            return false;
        const auto found = FLastRequest.find(reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window);
        // An event carries the number of the last request the server had
        // read from this program when it sent the event; the marker request
        // went just before the geometry request.
        return found != FLastRequest.end() && int32_t(event->full_sequence - found->second) <= 0;
    }

private:
    std::unordered_map<xcb_window_t, uint32_t> FLastRequest;
};

TStaleGeometryFilter& StaleGeometryFilter()
{
    // One per application object: it goes with the application.
    static QPointer<TStaleGeometryFilter> filter;
    if (!filter)
        filter = new TStaleGeometryFilter(QCoreApplication::instance());
    return *filter;
}

} // namespace
#endif

bool SelectionOwned(const char* selection)
{
#ifdef VELMIRA_HAVE_XCB
    xcb_connection_t* connection = QtConnection();
    if (!connection)
        return false;
    const xcb_atom_t atom = InternAtom(connection, selection);
    if (atom == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
#else
    (void)selection;
    return false;
#endif
}

std::optional<TRect> AnnouncedFrameExtents(const QWidget& window)
{
#ifdef VELMIRA_HAVE_XCB
    xcb_connection_t* connection = QtConnection();
    if (!connection || !window.testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    const std::optional<TRect> extents = FrameExtentsOf(connection, static_cast<xcb_window_t>(window.winId()));
    NoteFrameExtents(window, extents);
    return extents;
#else
    (void)window;
    return std::nullopt;
#endif
}

std::optional<TRect> ExpectedFrameExtents(QWidget& window)
{
#ifdef VELMIRA_HAVE_XCB
    xcb_connection_t* connection = QtConnection();
    if (!connection || !FramedWindow(window) || !WindowManagerRuns(connection))
        return std::nullopt;
    if (WindowManagerSupports(connection, "_NET_REQUEST_FRAME_EXTENTS")) {
        const std::optional<TRect> answer = AskFrameExtents(connection, static_cast<xcb_window_t>(window.winId()));
        NoteFrameExtents(window, answer);
        if (answer)
            return answer;
    }
    return LastFrameExtents();
#else
    (void)window;
    return std::nullopt;
#endif
}

void NoteGeometryRequest(const QWidget& window)
{
#ifdef VELMIRA_HAVE_XCB
    xcb_connection_t* connection = QtConnection();
    if (!connection || !window.isWindow() || !window.testAttribute(Qt::WA_WState_Created))
        return;
    // A request of no consequence marks the place in the connection's
    // sequence; its answer is not wanted.
    const xcb_get_input_focus_cookie_t marker = xcb_get_input_focus(connection);
    xcb_discard_reply(connection, marker.sequence);
    StaleGeometryFilter().NoteRequest(static_cast<xcb_window_t>(window.winId()), marker.sequence);
#else
    (void)window;
#endif
}

namespace {

// The XSETTINGS property's layout: a header of byte order (0 for the least
// significant byte first), three unused bytes, the serial and the number of
// settings; then each setting: its type (0 integer, 1 string, 2 colour), an
// unused byte, the name's length (16 bits), the name padded to four bytes,
// the serial of its last change, and its value: an integer is 32 bits; a
// string its length and the bytes padded to four; a colour four 16-bit
// values.
class TXSettingsReader {
public:
    explicit TXSettingsReader(const QByteArray& bytes) : FBytes(bytes) {}

    bool Header(uint32_t& count)
    {
        if (FBytes.size() < 12 || uint8_t(FBytes[0]) > 1)
            return false;
        FBigEndian = FBytes[0] == 1;
        FAt = 8;
        return Card32(count);
    }

    bool Card8(uint8_t& value)
    {
        if (!Have(1))
            return false;
        value = uint8_t(FBytes[FAt++]);
        return true;
    }

    bool Card16(uint16_t& value)
    {
        if (!Have(2))
            return false;
        const auto* p = reinterpret_cast<const uchar*>(FBytes.constData() + FAt);
        value = FBigEndian ? qFromBigEndian<uint16_t>(p) : qFromLittleEndian<uint16_t>(p);
        FAt += 2;
        return true;
    }

    bool Card32(uint32_t& value)
    {
        if (!Have(4))
            return false;
        const auto* p = reinterpret_cast<const uchar*>(FBytes.constData() + FAt);
        value = FBigEndian ? qFromBigEndian<uint32_t>(p) : qFromLittleEndian<uint32_t>(p);
        FAt += 4;
        return true;
    }

    // Bytes of that length, padded to four.
    bool Padded(uint32_t length, QByteArray& value)
    {
        const qsizetype padded = (qsizetype(length) + 3) & ~qsizetype(3);
        if (!Have(padded))
            return false;
        value = FBytes.mid(FAt, qsizetype(length));
        FAt += padded;
        return true;
    }

    bool Skip(qsizetype count)
    {
        if (!Have(count))
            return false;
        FAt += count;
        return true;
    }

private:
    bool Have(qsizetype count) const { return count >= 0 && FBytes.size() - FAt >= count; }

    const QByteArray& FBytes;
    qsizetype FAt = 0;
    bool FBigEndian = false;
};

enum : uint8_t { kSettingInteger = 0, kSettingString = 1, kSettingColour = 2 };

} // namespace

std::optional<int32_t> XSettingsInteger(const QByteArray& settings, const QByteArray& name)
{
    TXSettingsReader reader(settings);
    uint32_t count = 0;
    if (!reader.Header(count))
        return std::nullopt;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t type = 0;
        uint16_t nameLength = 0;
        QByteArray settingName;
        uint32_t serial = 0;
        if (!reader.Card8(type) || !reader.Skip(1) || !reader.Card16(nameLength) ||
            !reader.Padded(nameLength, settingName) || !reader.Card32(serial))
            return std::nullopt;
        if (type == kSettingInteger) {
            uint32_t value = 0;
            if (!reader.Card32(value))
                return std::nullopt;
            if (settingName == name)
                return int32_t(value);
        } else if (type == kSettingString) {
            uint32_t length = 0;
            QByteArray value;
            if (!reader.Card32(length) || !reader.Padded(length, value))
                return std::nullopt;
        } else if (type == kSettingColour) {
            if (!reader.Skip(8))
                return std::nullopt;
        } else {
            // A type this reader does not know has a length it cannot tell.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<int32_t> DesktopIntegerSetting(const QByteArray& name)
{
#ifdef VELMIRA_HAVE_XCB
    xcb_connection_t* connection = QtConnection();
    if (!connection)
        return std::nullopt;
    // The manager of the first screen: the one the program's windows are on.
    const xcb_atom_t selection = InternAtom(connection, "_XSETTINGS_S0");
    if (selection == XCB_ATOM_NONE)
        return std::nullopt;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const xcb_window_t manager = owner ? owner->owner : xcb_window_t(XCB_WINDOW_NONE);
    std::free(owner);
    if (manager == XCB_WINDOW_NONE)
        return std::nullopt;
    // Settings of a desktop run to a few kilobytes; a megabyte is plenty.
    const TProperty settings =
        ReadProperty(connection, manager, InternAtom(connection, "_XSETTINGS_SETTINGS"), 256 * 1024);
    if (settings.Format != 8)
        return std::nullopt;
    return XSettingsInteger(settings.Value, name);
#else
    (void)name;
    return std::nullopt;
#endif
}
