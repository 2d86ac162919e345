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
#include "tests/report/preview/input/XWindows.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using namespace XTest;

std::optional<TRect> FrameOf(TForm* aForm)
{
    return XTest::Frame(static_cast<xcb_window_t>(aForm->Widget()->winId()));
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
        ASSERT_TRUE(UiTest::WaitUntil([&] { return FrameOf(preview).has_value(); })) << "the window was never framed";
        ASSERT_GT(TitleBarHeight(preview), 0) << "openbox drew no title bar";
        // Made the active window, as the user's click or the modal road
        // makes it; openbox does not always give a new window the focus.
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("windowactivate"), QString::number(preview->Widget()->winId())});
        ASSERT_TRUE(UiTest::WaitUntil([&] { return preview->GetActive(); })) << "the window never became active";
        // The frame may be moved once more as the window manager's extents
        // reach the program.
        EXPECT_TRUE(UiTest::WaitUntil([&] { return FrameOf(preview)->TopLeft() == area.TopLeft(); }))
            << "the frame is at " << FrameOf(preview)->Left << "," << FrameOf(preview)->Top << ", its title bar "
            << TitleBarHeight(preview) << " pixels high";
        const TRect frame = *FrameOf(preview);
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
        ASSERT_TRUE(UiTest::WaitUntil([&] { return FrameOf(preview).has_value(); })) << "the window was never framed";
        EXPECT_TRUE(UiTest::WaitUntil([&] { return FrameOf(preview) == stored && preview->GetBoundsRect() == stored; }))
            << "framed at " << FrameOf(preview).value_or(TRect{}).Left << "," << FrameOf(preview).value_or(TRect{}).Top
            << " " << FrameOf(preview).value_or(TRect{}).Width() << "x" << FrameOf(preview).value_or(TRect{}).Height()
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
    ASSERT_TRUE(UiTest::WaitUntil([&] { return FrameOf(form).has_value(); })) << "the window was never framed";

    // The window itself: once gone, Qt would make another for the form.
    const auto shown = static_cast<xcb_window_t>(form->Widget()->winId());
    CloseBox(form);
    ASSERT_TRUE(UiTest::WaitUntil([&] { return asked == 1; })) << "the close box never reached the form";
    // Asked after the close was handled, on the connection that would have
    // destroyed the window: the X server answers in order.
    ASSERT_TRUE(form->GetVisible());
    ASSERT_TRUE(window->isVisible() && XTest::Frame(shown).has_value()) << "the window went although its form stayed";

    answer = caFree;
    CloseBox(form);
    EXPECT_TRUE(UiTest::WaitUntil([&] { return window.isNull(); })) << "the form was not freed";
    EXPECT_EQ(asked, 2);
}
