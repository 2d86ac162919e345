// The preview window under a real window manager: openbox, started by the
// test on its own X server, frames the window with a title bar. A placement
// stored at the screen's corner brings the whole frame, title bar included,
// onto the work area, and closing the window stores where its frame was.
// A preview that refuses the close box (as it does while it makes its
// pages) stays on the screen. Where the frame lies is read from
// the X server itself (the client's place on the root window and the frame
// extents the window manager announces), not from the form. Skipped where
// openbox is not installed.

#include "report/foundation/ppIniStorage.h"
#include "report/preview/ppPrvDlg.h"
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
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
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
    // window and frames a window mapped now.
    bool Start()
    {
        FProcess.start(FPath, {QStringLiteral("--sm-disable")});
        return FProcess.waitForStarted() &&
               UiTest::WaitUntil([] { return !Property(Root(), "_NET_SUPPORTING_WM_CHECK").empty(); }) &&
               FramesANewWindow();
    }

private:
    // openbox announces itself before it has finished starting, and a window
    // mapped in between is never shown: a probe window is mapped again until
    // it is framed.
    static bool FramesANewWindow()
    {
        xcb_connection_t* connection = Connection();
        const xcb_window_t probe = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, Root(), 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        bool framed = false;
        for (int32_t attempt = 0; attempt < 30 && !framed; ++attempt) {
            xcb_map_window(connection, probe);
            xcb_flush(connection);
            framed = UiTest::WaitUntil([probe] { return !Property(probe, "_NET_FRAME_EXTENTS").empty(); }, 2000);
            if (!framed)
                xcb_unmap_window(connection, probe);
        }
        xcb_destroy_window(connection, probe);
        xcb_flush(connection);
        return framed;
    }

    QString FPath;
    QProcess FProcess;
};

// The window's frame on the screen as the X server has it: the client area's
// place on the root window less the frame extents; none until the window is
// mapped and framed.
std::optional<TRect> Frame(xcb_window_t window)
{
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

std::optional<TRect> Frame(TForm* aForm)
{
    return Frame(static_cast<xcb_window_t>(aForm->Widget()->winId()));
}

// Asks the window manager to close the window, as its close box does.
void CloseBox(TForm* aForm)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(aForm->Widget()->winId());
    event.type = Atom("_NET_CLOSE_WINDOW");
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = 2; // asked by the user
    xcb_send_event(Connection(), 0, Root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(Connection());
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

// openbox on the test's own display, from the test's start to its end.
class PreviewUnderAWindowManager : public testing::Test {
protected:
    void SetUp() override
    {
        if (!FWindowManager.Available())
            GTEST_SKIP() << "openbox is not installed";
        ASSERT_TRUE(FWindowManager.Start()) << "openbox did not take the screen";
    }

private:
    // Declared first: the application goes before the window manager does.
    TWindowManager FWindowManager;
    UiTest::TUiApp FApp;
};

} // namespace

TEST_F(PreviewUnderAWindowManager, AStoredCornerPlacementKeepsTheTitleBarOnTheScreenAndStoresTheFrame)
{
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

TEST_F(PreviewUnderAWindowManager, AStoredPlacementComesBackTheSameAtEachOpening)
{
    // Each opening of a program's run frames its window anew: the frame the
    // window manager adds must not be added to the size kept.
    const TRect stored = Bounds(100, 100, 760, 560);
    StorePlacement(stored.TopLeft(), stored.Width(), stored.Height());
    for (int32_t opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(QStringLiteral("opening %1").arg(opening).toStdString());
        auto* preview = new TppPrintPreview(nullptr);
        const QPointer<QWidget> window(preview->Widget());
        preview->Show();
        ASSERT_TRUE(UiTest::WaitUntil([&] { return Frame(preview).has_value(); })) << "the window was never framed";
        EXPECT_TRUE(UiTest::WaitUntil([&] { return Frame(preview) == stored && preview->GetBoundsRect() == stored; }))
            << "framed at " << Frame(preview).value_or(TRect{}).Left << "," << Frame(preview).value_or(TRect{}).Top
            << " " << Frame(preview).value_or(TRect{}).Width() << "x" << Frame(preview).value_or(TRect{}).Height()
            << ", the form's bounds " << preview->GetWidth() << "x" << preview->GetHeight();
        preview->Close();
        ASSERT_TRUE(UiTest::WaitUntil([&] { return window.isNull(); })) << "the preview did not close";
        const TRect kept = StoredPlacement();
        EXPECT_EQ(kept, stored) << "kept " << kept.Left << "," << kept.Top << " " << kept.Width() << "x"
                                << kept.Height();
    }
}

TEST_F(PreviewUnderAWindowManager, APreviewThatRefusesTheCloseBoxKeepsItsWindow)
{
    StorePlacement(TPoint(100, 100), 760, 560);
    // The preview's own answer (no while it makes its pages) stood in for
    // by one the test gives.
    TForm* form = new TppPrintPreview(nullptr);
    const QPointer<QWidget> window(form->Widget());
    int32_t asked = 0;
    TCloseAction answer = caNone;
    form->OnClose = [&](TObject*, TCloseAction& aAction) {
        ++asked;
        aAction = answer;
    };
    form->Show();
    ASSERT_TRUE(UiTest::WaitUntil([&] { return Frame(form).has_value(); })) << "the window was never framed";

    // The window itself: once gone, Qt would make another for the form.
    const auto shown = static_cast<xcb_window_t>(form->Widget()->winId());
    CloseBox(form);
    ASSERT_TRUE(UiTest::WaitUntil([&] { return asked == 1; })) << "the close box never reached the form";
    // Asked after the close was handled, on the connection that would have
    // destroyed the window: the X server answers in order.
    ASSERT_TRUE(form->GetVisible());
    ASSERT_TRUE(window->isVisible() && Frame(shown).has_value()) << "the window went although its form stayed";

    answer = caFree;
    CloseBox(form);
    EXPECT_TRUE(UiTest::WaitUntil([&] { return window.isNull(); })) << "the form was not freed";
    EXPECT_EQ(asked, 2);
}
