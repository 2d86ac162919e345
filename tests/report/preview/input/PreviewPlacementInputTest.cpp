// The preview window under a real window manager: openbox, started by the
// test on its own X server, frames the window with a title bar. A placement
// stored at the screen's corner brings the whole frame, title bar included,
// onto the work area, and closing the window stores where its frame was.
// Where the frame lies is read from the X server itself (the client's place
// on the root window and the frame extents the window manager announces),
// not from the form. Skipped where openbox is not installed.

#include "report/engine/EngineClasses.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/foundation/ppIniStorage.h"
#include "report/model/ModelClasses.h"
#include "report/preview/PreviewClasses.h"
#include "report/preview/ppPrvDlg.h"
#include "report/themes/ThemesClasses.h"
#include "report/toolbar/ppWKDReg.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

void RegisterPreviewInputClasses()
{
    RegisterReportFoundationClasses();
    RegisterModelClasses();
    RegisterEngineClasses();
    RegisterToolbarClasses();
    RegisterThemesClasses();
    RegisterPreviewClasses();
}

namespace {

xcb_connection_t* Connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t Root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
}

xcb_atom_t Atom(const char* aName)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        Connection(), xcb_intern_atom(Connection(), 0, static_cast<uint16_t>(strlen(aName)), aName), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return atom;
}

// The 32-bit values of a window's property; empty when it is not set.
std::vector<uint32_t> Property(xcb_window_t aWindow, const char* aName)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        Connection(), xcb_get_property(Connection(), 0, aWindow, Atom(aName), XCB_ATOM_ANY, 0, 16), nullptr);
    std::vector<uint32_t> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// openbox on the test's display, for as long as the object lives.
class TWindowManager {
public:
    TWindowManager() : FPath(QStandardPaths::findExecutable(QStringLiteral("openbox"))) {}
    ~TWindowManager()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        FProcess.terminate();
        FProcess.waitForFinished(20000);
    }
    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;

    bool Available() const { return !FPath.isEmpty(); }
    // Started and managing the screen: it has announced itself on the root
    // window.
    bool Start()
    {
        FProcess.start(FPath, {QStringLiteral("--sm-disable")});
        return FProcess.waitForStarted() &&
               UiTest::WaitUntil([] { return !Property(Root(), "_NET_SUPPORTING_WM_CHECK").empty(); });
    }

private:
    QString FPath;
    QProcess FProcess;
};

// The window's frame on the screen as the X server has it: the client area's
// place on the root window less the frame extents; none until the window is
// mapped and framed.
std::optional<TRect> Frame(TForm* aForm)
{
    const auto window = static_cast<xcb_window_t>(aForm->Widget()->winId());
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(Connection(), xcb_get_window_attributes(Connection(), window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    const std::vector<uint32_t> extents = Property(window, "_NET_FRAME_EXTENTS");
    if (!viewable || extents.size() != 4)
        return std::nullopt;
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        Connection(), xcb_translate_coordinates(Connection(), window, Root(), 0, 0), nullptr);
    xcb_get_geometry_reply_t* client =
        xcb_get_geometry_reply(Connection(), xcb_get_geometry(Connection(), window), nullptr);
    std::optional<TRect> frame;
    if (origin && client) {
        const int32_t left = origin->dst_x - int32_t(extents[0]);
        const int32_t top = origin->dst_y - int32_t(extents[2]);
        frame = Bounds(left, top, client->width + int32_t(extents[0] + extents[1]),
                       client->height + int32_t(extents[2] + extents[3]));
    }
    std::free(origin);
    std::free(client);
    return frame;
}

int32_t TitleBarHeight(TForm* aForm)
{
    const std::vector<uint32_t> extents =
        Property(static_cast<xcb_window_t>(aForm->Widget()->winId()), "_NET_FRAME_EXTENTS");
    return extents.size() == 4 ? int32_t(extents[2]) : 0;
}

void StorePlacement(const TPoint& aCorner, int32_t aWidth, int32_t aHeight)
{
    auto storage = TppIniStoragePlugIn::CreateInstance();
    const QString section = QStringLiteral("PreviewForm");
    storage->WriteInteger(section, QStringLiteral("ShowCmd"), 1);
    storage->WriteInteger(section, QStringLiteral("Left"), aCorner.X);
    storage->WriteInteger(section, QStringLiteral("Top"), aCorner.Y);
    storage->WriteInteger(section, QStringLiteral("Width"), aWidth);
    storage->WriteInteger(section, QStringLiteral("Height"), aHeight);
    ppFreeIniStorage(std::move(storage));
}

TRect StoredPlacement()
{
    auto storage = TppIniStoragePlugIn::CreateInstance();
    const QString section = QStringLiteral("PreviewForm");
    const auto value = [&](const char* aKey) { return storage->ReadInteger(section, QLatin1String(aKey), -1); };
    return Bounds(value("Left"), value("Top"), value("Width"), value("Height"));
}

} // namespace

TEST(PreviewUnderAWindowManager, AStoredCornerPlacementKeepsTheTitleBarOnTheScreenAndStoresTheFrame)
{
    TWindowManager windowManager;
    if (!windowManager.Available())
        GTEST_SKIP() << "openbox is not installed";
    UiTest::TUiApp app;
    ASSERT_TRUE(windowManager.Start()) << "openbox did not take the screen";
    const TRect area = Screen()->GetWorkAreaRect();
    for (const TPoint stored : {TPoint(-2, -2), TPoint(0, 0)}) {
        SCOPED_TRACE(QStringLiteral("stored at %1,%2").arg(stored.X).arg(stored.Y).toStdString());
        StorePlacement(stored, 760, 560);
        auto* preview = new TppPrintPreview(nullptr);
        const QPointer<QWidget> window(preview->Widget());
        // As the report's preview settings leave it: maximised, until the
        // stored placement says otherwise.
        preview->SetWindowState(wsMaximized);
        preview->Show();
        ASSERT_TRUE(UiTest::WaitUntil([&] { return Frame(preview).has_value(); })) << "the window was never framed";
        ASSERT_GT(TitleBarHeight(preview), 0) << "openbox drew no title bar";
        // Made the active window, as the user's click or the modal road
        // makes it; openbox does not always give a new window the focus.
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("windowactivate"), QString::number(preview->Widget()->winId())});
        ASSERT_TRUE(UiTest::WaitUntil([&] { return preview->GetActive(); })) << "the window never became active";
        // The frame may be moved once more as the window manager's extents
        // reach the program.
        EXPECT_TRUE(UiTest::WaitUntil([&] { return Frame(preview)->TopLeft() == area.TopLeft(); }))
            << "the frame is at " << Frame(preview)->Left << "," << Frame(preview)->Top << ", its title bar "
            << TitleBarHeight(preview) << " pixels high";
        const TRect frame = *Frame(preview);
        EXPECT_EQ(preview->GetBoundsRect(), frame) << "the form's bounds are not its frame";
        const QString shot = TestOutput::FilePath(QStringLiteral("corner-%1.png").arg(stored.X));
        QGuiApplication::primaryScreen()
            ->grabWindow(0, area.Left, area.Top, frame.Right + 40, frame.Bottom + 40)
            .save(shot);
        preview->Close();
        ASSERT_TRUE(UiTest::WaitUntil([&] { return window.isNull(); })) << "the preview did not close";
        EXPECT_EQ(StoredPlacement(), frame) << "what is stored is not the frame";
    }
}
