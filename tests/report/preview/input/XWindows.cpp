/*
 * Asks the X server about windows over the connection Qt already holds, and runs openbox for a
 * test. The helpers build on each other: a property read first turns its name into an atom, and a
 * frame is worked out from a property and two geometry queries. Each query waits for its reply,
 * which is then freed here. Starting the manager relies on the same property reads to tell when
 * openbox is ready.
 */
#include "tests/report/preview/input/XWindows.h"

#include "tests/support/ui/UiHarness.h"

#include <QGuiApplication>
#include <QStandardPaths>

#include <cstdlib>
#include <cstring>

namespace XTest {

xcb_connection_t* Connection()
{
    // The interface exists only when Qt runs on X11; on another platform the connection is null.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t Root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
}

xcb_atom_t Atom(const char* aName)
{
    // The 0 asks for the atom to be made when no client has named it yet, so XCB_ATOM_NONE comes
    // back only when the request fails.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        Connection(), xcb_intern_atom(Connection(), 0, static_cast<uint16_t>(strlen(aName)), aName), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

std::vector<uint32_t> Property(xcb_window_t aWindow, const char* aName)
{
    // Any type is accepted, and the length counts 4-byte units, so at most 256 values are read.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        Connection(), xcb_get_property(Connection(), 0, aWindow, Atom(aName), XCB_ATOM_ANY, 0, 256), nullptr);
    std::vector<uint32_t> values;
    // An unset property answers with format 0 and so ends as an empty list. The value length is in
    // bytes: 16 bytes make 4 values.
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

namespace {

// openbox announces itself before it has finished starting, and a window
// mapped in between is never shown: a probe window is mapped again until it
// is framed.
bool FramesANewWindow()
{
    xcb_connection_t* connection = Connection();
    const xcb_window_t probe = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, Root(), 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    bool framed = false;
    // A failed attempt unmaps the probe, since mapping a window already mapped does nothing and
    // the manager would get no new request.
    for (int32_t attempt = 0; attempt < 30 && !framed; ++attempt) {
        xcb_map_window(connection, probe);
        xcb_flush(connection);
        framed = UiTest::WaitUntil([probe] { return !Property(probe, "_NET_FRAME_EXTENTS").empty(); }, 2000);
        if (!framed)
            xcb_unmap_window(connection, probe);
    }
    xcb_destroy_window(connection, probe);
    // No reply is awaited after the destroy, so the flush is what sends it.
    xcb_flush(connection);
    return framed;
}

} // namespace

TWindowManager::TWindowManager() : FPath(QStandardPaths::findExecutable(QStringLiteral("openbox"))) {}

TWindowManager::~TWindowManager()
{
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.terminate();
    FProcess.waitForFinished(20000);
}

bool TWindowManager::Start()
{
    FProcess.start(FPath, {QStringLiteral("--sm-disable")});
    // The order counts: the probe is mapped only once the announcement is seen.
    return FProcess.waitForStarted() &&
           UiTest::WaitUntil([] { return !Property(Root(), "_NET_SUPPORTING_WM_CHECK").empty(); }) &&
           FramesANewWindow();
}

std::optional<TRect> Frame(xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(Connection(), xcb_get_window_attributes(Connection(), window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    const std::vector<uint32_t> extents = Property(window, "_NET_FRAME_EXTENTS");
    if (!viewable || extents.size() != 4)
        return std::nullopt;
    // Once framed, the window's own position is relative to the manager's frame, so its origin is
    // translated to root coordinates.
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        Connection(), xcb_translate_coordinates(Connection(), window, Root(), 0, 0), nullptr);
    xcb_get_geometry_reply_t* client =
        xcb_get_geometry_reply(Connection(), xcb_get_geometry(Connection(), window), nullptr);
    std::optional<TRect> frame;
    if (origin && client) {
        // The extents come as left, right, top, bottom. With {5, 5, 30, 5}, an origin of (105,
        // 130) and a 200 x 100 client, the frame starts at (100, 100) and measures 210 x 135.
        const int32_t left = origin->dst_x - int32_t(extents[0]);
        const int32_t top = origin->dst_y - int32_t(extents[2]);
        frame = Bounds(left, top, client->width + int32_t(extents[0] + extents[1]),
                       client->height + int32_t(extents[2] + extents[3]));
    }
    std::free(origin);
    std::free(client);
    return frame;
}

} // namespace XTest
