// The order of the windows while the preview's dialogs are open, under
// openbox, with the user's clicks made by xdotool: the main window opens
// the preview, the preview's print button the print dialog, which opens the
// printer's properties; its OK starts the job under the cancel dialog, and
// the PDF printer asks for the file with a save dialog. Each of these is
// transient for the window that opened it, and the window manager stacks
// them so: the main window stays behind the preview all along. The order is read from the X
// server (WM_TRANSIENT_FOR, _NET_CLIENT_LIST_STACKING).

#include "platform/printing/PdfPrinter.h"
#include "report/engine/ppReport.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPreviewFormSettings.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppPrintr.h"
#include "report/model/ppOutlineSettings.h"
#include "report/preview/ppPDlg.h"
#include "report/preview/ppPreview.h"
#include "report/preview/ppPrvDlg.h"
#include "report/preview/ppScreenDevice.h"
#include "report/preview/ppScrollableScreenDevice.h"
#include "report/preview/ppViewr.h"
#include "report/toolbar/ppToolbarWKV.h"
#include "tests/report/preview/PreviewFixture.h"
#include "tests/report/preview/input/XWindows.h"
#include "tests/support/SpoolerQueues.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

using namespace XTest;
using UiTest::TInputScript;

xcb_window_t WindowOf(QWidget* aWidget)
{
    return static_cast<xcb_window_t>(aWidget->window()->winId());
}

// Its place from the bottom among the windows openbox stacks; -1 when it
// stacks none such.
int32_t StackPlace(xcb_window_t aWindow)
{
    const std::vector<uint32_t> stacking = Property(Root(), "_NET_CLIENT_LIST_STACKING");
    const auto found = std::find(stacking.begin(), stacking.end(), aWindow);
    return found == stacking.end() ? -1 : int32_t(found - stacking.begin());
}

// The window manager's frame around the window, as the X server has it:
// the window's ancestor just below the root.
std::optional<TRect> ManagersFrame(xcb_window_t aWindow)
{
    xcb_window_t window = aWindow;
    for (;;) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(Connection(), xcb_query_tree(Connection(), window), nullptr);
        if (!tree)
            return std::nullopt;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == Root() || parent == XCB_NONE)
            break;
        window = parent;
    }
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(Connection(), xcb_get_geometry(Connection(), window), nullptr);
    if (!geometry)
        return std::nullopt;
    const TRect frame = Bounds(geometry->x, geometry->y, geometry->width, geometry->height);
    std::free(geometry);
    return frame;
}

// The manager has framed the window at the size the program gave it. A
// window that sizes itself as it shows (the print dialog fits its height
// to what it holds) gets its frame fitted after the window itself, and a
// picture taken meanwhile shows the frame's old size as a stale band.
bool AtItsSize(QWidget* aWidget)
{
    const std::optional<TRect> frame = XTest::Frame(WindowOf(aWidget));
    const std::optional<TRect> managers = ManagersFrame(WindowOf(aWidget));
    const std::vector<uint32_t> extents = Property(WindowOf(aWidget), "_NET_FRAME_EXTENTS");
    return frame && managers && extents.size() == 4 &&
           frame->Width() - int32_t(extents[0] + extents[1]) == aWidget->width() &&
           frame->Height() - int32_t(extents[2] + extents[3]) == aWidget->height() &&
           managers->Width() == frame->Width() && managers->Height() == frame->Height();
}

bool OnTop(QWidget* aWidget)
{
    const std::vector<uint32_t> stacking = Property(Root(), "_NET_CLIENT_LIST_STACKING");
    return aWidget && aWidget->isVisible() && aWidget->windowHandle() && aWidget->windowHandle()->isExposed() &&
           AtItsSize(aWidget) && !stacking.empty() && stacking.back() == WindowOf(aWidget);
}

xcb_window_t TransientFor(xcb_window_t aWindow)
{
    const std::vector<uint32_t> values = Property(aWindow, "WM_TRANSIENT_FOR");
    return values.empty() ? 0 : values.front();
}

void Xdo(const QStringList& aArguments)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), aArguments), 0) << aArguments.join(u' ').toStdString();
}

void MoveTo(TControl* aControl, const TPoint& aPoint)
{
    const TPoint screen = aControl->ClientToScreen(aPoint);
    Xdo({QStringLiteral("mousemove"), QString::number(screen.X), QString::number(screen.Y)});
}

// Where the toolbar shows the item, its places laid out.
TppWKItemViewer* ItemViewer(TppToolbar* aToolbar, TppWKCustomItem* aItem)
{
    aToolbar->GetView()->ValidatePositions();
    return aToolbar->GetView()->Find(aItem);
}

void MoveToItem(TppToolbar* aToolbar, TppWKCustomItem* aItem)
{
    const TRect bounds = ItemViewer(aToolbar, aItem)->GetBoundsRect();
    MoveTo(aToolbar, {(bounds.Left + bounds.Right) / 2, (bounds.Top + bounds.Bottom) / 2});
}

void Click()
{
    Xdo({QStringLiteral("click"), QStringLiteral("1")});
}

void ClickOn(TControl* aControl)
{
    MoveTo(aControl, {aControl->GetWidth() / 2, aControl->GetHeight() / 2});
    Click();
}

// The window openbox gives the keyboard to: until then a click on it is
// the manager's, which takes the focus and hands the click on after the
// pointer has left and entered it again.
bool ActiveOnTheScreen(QWidget* aWidget)
{
    const std::vector<uint32_t> active = Property(Root(), "_NET_ACTIVE_WINDOW");
    return !active.empty() && active.front() == WindowOf(aWidget);
}

// Each window is painted into its X window before the screen is read: a
// window just mapped and exposed may not have painted yet, and the grab,
// asked on the same connection, comes after the paint's requests. The
// events come first: a window a dialog uncovered as it fitted its height
// paints the part it got back only once it has heard so, and until then
// the screen shows the dialog's old size there.
void SaveScreen(const QString& aName, const std::vector<QWidget*>& aWindows)
{
    UiTest::ProcessEvents();
    for (QWidget* window : aWindows)
        window->repaint();
    QGuiApplication::primaryScreen()->grabWindow(0).save(TestOutput::FilePath(aName + QStringLiteral(".png")));
}

// The windows from the top one down to the main window: each is stacked
// above the next, and each dialog is transient for the window that opened
// it (the preview is a window of its own).
void ExpectOrder(const char* aWhen, const std::vector<QWidget*>& aTopDown)
{
    SCOPED_TRACE(aWhen);
    for (size_t i = 0; i + 1 < aTopDown.size(); ++i) {
        const xcb_window_t window = WindowOf(aTopDown[i]);
        const xcb_window_t below = WindowOf(aTopDown[i + 1]);
        if (i + 2 < aTopDown.size()) {
            EXPECT_EQ(TransientFor(window), below) << "window " << i << " is not transient for the one that opened it";
        }
        EXPECT_GT(StackPlace(window), StackPlace(below)) << "window " << i << " is behind the one that opened it";
    }
    SaveScreen(QString::fromLatin1(aWhen).replace(u' ', u'-'), aTopDown);
}

QWidget* ActiveModal()
{
    return QApplication::activeModalWidget();
}

// Waits until the window the finder gives is framed and on top; runs the
// check then.
TInputScript::TStep WhenOnTop(std::function<QWidget*()> aFind, std::function<void(QWidget*)> aCheck)
{
    return [aFind, aCheck] {
        QWidget* window = aFind();
        if (!OnTop(window))
            return false;
        aCheck(window);
        return true;
    };
}

// Runs `aRun` once the report's preview is open and modal, at the place
// the pictures and clicks expect it.
void WhenPreviewModal(TppReport* aReport, std::function<void(TppPrintPreview*)> aRun)
{
    aReport->OnPreviewFormCreate = [aReport, aRun](TObject*) {
        auto* preview = dynamic_cast<TppPrintPreview*>(aReport->GetPreviewForm());
        ASSERT_NE(preview, nullptr);
        preview->SetBounds(100, 100, 760, 560);
        UiTest::RunWhenModal(preview, [aRun, preview] { aRun(preview); });
    };
}

} // namespace

TEST_F(PreviewUnderAWindowManager, ThePreviewsDialogsStayInFrontOfItAndTheMainWindowBehind)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    const TSpoolerQueues shown(false);
    ppGetPrinterList()->Refresh();
    ASSERT_TRUE(PdfPrinterInstalled());
    // The real dialogs, as the user sees them.
    const TDialogAnswerer scripted = TDialogSeam::SetAnswerer(nullptr);

    auto* main = Ui().App().CreateForm<TForm>();
    main->SetBounds(0, 0, 1000, 800);
    main->SetCaption(QStringLiteral("Principal"));
    UiTest::ShowForm(main);
    ASSERT_TRUE(UiTest::WaitUntil([&] { return OnTop(main->Widget()); })) << "the main window was never framed";

    PreviewFixture fixture(PreviewFixture::RowsPerPage() * 3);
    TppReport* report = fixture.Report;
    report->SetDeviceType(QStringLiteral("Screen"));
    report->SetModalPreview(true);
    report->SetShowPrintDialog(true);
    report->SetShowCancelDialog(true);
    report->GetPrinterSetup()->SetPrinterName(PdfPrinterName());

    WhenPreviewModal(report, [&](TppPrintPreview* preview) {
        QWidget* previewWindow = preview->Widget();
        TppViewer* viewer = preview->GetPreview()->GetViewer();
        // A toolbar takes a press for the item the pointer's last move
        // over it selected, and the viewer drops a print asked while it
        // is busy making pages: the press waits until the toolbar has
        // seen the pointer arrive on the print button and the viewer
        // is idle.
        TppToolbar* toolbar = preview->GetToolbar();
        const auto printButtonViewer = [toolbar, preview] {
            return ItemViewer(toolbar, preview->GetPrintButton());
        };
        const auto toPrintButton =
            TInputScript::Act([toolbar, preview] { MoveToItem(toolbar, preview->GetPrintButton()); });
        const TInputScript::TStep printButtonSelected = [toolbar, printButtonViewer, viewer] {
            return toolbar->GetView()->GetSelected() == printButtonViewer() && !viewer->GetBusy();
        };
        const auto printDialog = [report]() -> QWidget* {
            auto* dialog = dynamic_cast<TppPrintDialog*>(report->GetPrintDialog());
            return dialog && dialog->GetVisible() ? dialog->Widget() : nullptr;
        };
        const auto fileDialog = [] { return qobject_cast<QFileDialog*>(ActiveModal()); };
        const auto cancelDialog = [report]() -> QWidget* {
            TForm* dialog = report->GetCancelDialog();
            return dialog && dialog->GetVisible() ? dialog->Widget() : nullptr;
        };
        // The file dialog's opener: the cancel dialog while it shows.
        const auto underFileDialog = [&](QWidget* aDialog) {
            std::vector<QWidget*> order{aDialog};
            if (QWidget* cancel = cancelDialog())
                order.push_back(cancel);
            order.insert(order.end(), {previewWindow, main->Widget()});
            return order;
        };
        const auto printOk = [report] {
            ClickOn(dynamic_cast<TppPrintDialog*>(report->GetPrintDialog())->btnOK);
        };
        QWidget* properties = nullptr;
        TInputScript(
            {WhenOnTop(
                 [&] {
                     // Its pages are on screen: the run has ended whole.
                     return viewer->GetBusy() || !viewer->GetScreenDevice()->LastPageGenerated() ||
                                    !preview->GetActive() || !ActiveOnTheScreen(previewWindow)
                                ? nullptr
                                : previewWindow;
                 },
                 [&](QWidget*) {
                     ExpectOrder("preview", {previewWindow, main->Widget()});
                 }),
             toPrintButton, printButtonSelected, TInputScript::Act(Click),
             WhenOnTop(printDialog,
                       [&](QWidget* aDialog) {
                           ExpectOrder("print dialog", {aDialog, previewWindow, main->Widget()});
                       }),
             TInputScript::Act([&] {
                 ClickOn(dynamic_cast<TppPrintDialog*>(report->GetPrintDialog())->btnPrinterProperties);
             }),
             WhenOnTop([&] { return ActiveModal() != printDialog() ? ActiveModal() : nullptr; },
                       [&](QWidget* aDialog) {
                           properties = aDialog;
                           ExpectOrder("printer properties",
                                       {aDialog, printDialog(), previewWindow, main->Widget()});
                       }),
             TInputScript::Act(
                 [&] { dynamic_cast<TForm*>(FindControl(properties))->SetModalResult(mrCancel); }),
             WhenOnTop(printDialog, [](QWidget*) {}), TInputScript::Act(printOk),
             WhenOnTop(fileDialog,
                       [&](QWidget* aDialog) { ExpectOrder("save dialog", underFileDialog(aDialog)); }),
             // The question cancelled ends the job without a word.
             TInputScript::Act([&] { fileDialog()->reject(); }),
             WhenOnTop(
                 [&] { return ActiveModal() == previewWindow && !cancelDialog() ? previewWindow : nullptr; },
                 [&](QWidget*) {
                     ExpectOrder("after the save dialog", {previewWindow, main->Widget()});
                 })},
            120000)
            .Run();
        preview->Close();
    });
    report->Print();
    TDialogSeam::SetAnswerer(scripted);
    ppGetPrinterList()->Refresh();
}

// After a click on the page, which gives it the keyboard, Ctrl+End and
// Ctrl+Home still go to the last and the first page, as they do before any
// click, whether the run made every page or was cancelled on its way (the
// last page is then the last one made); the keys come from the X server as
// a user's would.
TEST_F(PreviewUnderAWindowManager, AfterAClickOnThePageCtrlEndAndCtrlHomeGoToTheLastAndFirstPage)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "whole");
        PreviewFixture fixture(PreviewFixture::RowsPerPage() * (cancelled ? 400 : 5));
        TppReport* report = fixture.Report;
        report->SetDeviceType(QStringLiteral("Screen"));
        report->SetModalPreview(true);
        // As the proposal's preview: thumbnails beside the page, the search
        // ready, the page at its own size.
        report->GetThumbnailSettings()->SetEnabled(true);
        report->GetThumbnailSettings()->SetVisible(true);
        report->GetTextSearchSettings()->SetEnabled(true);
        report->GetPreviewFormSettings()->SetZoomPercentage(100);
        // A cancelled run is held on a page of its first pass: pages enough
        // to move among, however loaded the machine.
        TPageHold hold(report);
        if (cancelled)
            hold.ArmAtFirstPassPage(4);
        std::vector<int32_t> reached;
        int32_t last = 0;
        WhenPreviewModal(report, [&](TppPrintPreview* preview) {
            QWidget* window = preview->Widget();
            TppViewer* viewer = preview->GetPreview()->GetViewer();
            auto* device = dynamic_cast<TppScrollableScreenDevice*>(viewer->GetScreenDevice());
            ASSERT_NE(device, nullptr);
            const auto press = [](const char* aKeys) {
                return TInputScript::Act([aKeys] { Xdo({QStringLiteral("key"), QLatin1String(aKeys)}); });
            };
            // Each page is noted as it is reached; a key that goes
            // nowhere leaves the script waiting until its time is up.
            const auto onPage = [viewer, &reached](const int32_t& aPageNo) -> TInputScript::TStep {
                return [viewer, &aPageNo, &reached] {
                    if (viewer->GetAbsolutePageNo() != aPageNo)
                        return false;
                    reached.push_back(aPageNo);
                    return true;
                };
            };
            const auto shown = [&] {
                return preview->GetActive() && ActiveOnTheScreen(window) && OnTop(window);
            };
            std::vector<TInputScript::TStep> steps;
            if (cancelled) {
                // Cancelled by a click on its last button, as a user
                // does, once the run is held with pages on the screen.
                TppToolbar* toolbar = preview->GetToolbar();
                steps = {[&, shown] { return hold.Held() && shown(); }, TInputScript::Act([toolbar, preview] {
                             MoveToItem(toolbar, preview->GetCancelButton());
                         }),
                         TInputScript::Act(Click), [device] { return device->GetCancelled(); },
                         TInputScript::Act([&] { hold.Release(); })};
            }
            static const int32_t First = 1;
            for (TInputScript::TStep step :
                 {TInputScript::TStep([&, shown] {
                      return !viewer->GetBusy() && !device->GetPageCacheBusy() &&
                             (cancelled || device->LastPageGenerated()) && shown();
                  }),
                  TInputScript::Act([&] { last = device->PagesGenerated(); }), TInputScript::Act([viewer] {
                      MoveTo(viewer->GetPaintBox(), {40, 40});
                  }),
                  TInputScript::Act(Click), onPage(First), press("ctrl+End"), onPage(last),
                  press("ctrl+Home"), onPage(First)})
                steps.push_back(step);
            TInputScript(steps, 60000).Run();
            preview->Close();
        });
        report->Print();
        EXPECT_GT(last, 1);
        EXPECT_EQ(reached, (std::vector<int32_t>{1, last, 1}));
    }
}
