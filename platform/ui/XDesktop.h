#pragma once
// What the X desktop tells the program, asked on Qt's own X connection: the
// frame its window manager puts around a window, whether a selection has an
// owner, and its settings manager's settings (XSETTINGS). Off X (Qt's
// offscreen platform) none of it is there.

#include "platform/graphics/Region.h"

#include <QByteArray>

#include <cstdint>
#include <optional>

class QWidget;

// Whether some client owns the selection of that name.
bool SelectionOwned(const char* selection);

// The frame extents the window manager has announced on the window
// (_NET_FRAME_EXTENTS), as the frame's width on each side: none before it
// has framed the window or answered a request for it.
std::optional<TRect> AnnouncedFrameExtents(const QWidget& window);

// The frame a window not yet shown will get: the window manager is asked
// (_NET_REQUEST_FRAME_EXTENTS) and its answer awaited a short while; without
// an answer, the frame last announced on a window of this program; none
// where no window manager has framed one. A window that gets no frame
// (a popup, a frameless window) has none.
std::optional<TRect> ExpectedFrameExtents(QWidget& window);

// Called just before the program asks the window system to move or resize a
// top-level window: the window's geometry notices the X server sent before
// that request are dropped unread, so a notice of an older geometry never
// undoes a newer one.
void NoteGeometryRequest(const QWidget& window);

// The integer setting of that name ("Net/EnableEventSounds") in the desktop
// settings manager's XSETTINGS; none without a manager or such a setting.
std::optional<int32_t> DesktopIntegerSetting(const QByteArray& name);

// The integer setting of that name in the bytes of an _XSETTINGS_SETTINGS
// property; none when it is not there, is not an integer, or the bytes are
// cut short or malformed.
std::optional<int32_t> XSettingsInteger(const QByteArray& settings, const QByteArray& name);
