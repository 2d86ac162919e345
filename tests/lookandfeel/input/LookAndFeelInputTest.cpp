// The painted scroll bar and the base control under real input on an X
// server of the test's own, driven by xdotool: holding the down arrow steps
// at the press, about 400 ms later and then about every 60 ms, and pauses
// while the pointer is off the arrow; a middle click on a control with a
// vertical bar scrolls it while the pointer stands 40 pixels below, until a
// left press ends the mode; a drag between controls with Ctrl held over a
// target that takes the drop shows the copy cursor, a drag shows the
// control's picture under the pointer on the screen and the drop goes
// through it, and Esc during the drag detection cancels it while the
// control still hears the key; a picture put on the clipboard is a PNG to
// xclip, and xclip's PNG comes back with its alpha.

#include "lookandfeel/qaControls.h"
#include "lookandfeel/qaScrollBar.h"
#include "lookandfeel/qeGDIPlusClasses.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include <functional>
#include <gtest/gtest.h>

namespace {

void Xdo(const QStringList& args)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0) << args.join(' ').toStdString();
}

void MoveTo(TControl* control, const TPoint& client)
{
    const TPoint p = control->ClientToScreen(client);
    Xdo({QStringLiteral("mousemove"), QString::number(p.X), QString::number(p.Y)});
    UiTest::WaitUntil([] { return false; }, 50);
}

void Wait(int ms)
{
    UiTest::WaitUntil([] { return false; }, ms);
}

// Content taller than the control: a vertical bar; counts the steps.
class TTallControl : public TqaControl {
    VELMIRA_CLASS(TTallControl, TqaControl)

public:
    using TqaControl::TqaControl;
    // Steps taken while the middle-button mode ran.
    int32_t Steps = 0;

protected:
    void InitScrollBarsParameters() override
    {
        const TRect client = GetClientBounds();
        SetScrollBarInfo(sbHorizontal, 0, 99, 1, client.Width(), 0, true, true);
        SetScrollBarInfo(sbVertical, 0, 999, 1, client.Height(), 0, true, true);
    }
    void Scroll(TScrollBarKind, TScrollCode code, int32_t&) override
    {
        Steps += code == scLineDown && IsScrollingContent();
    }
};

VELMIRA_CLASS_INFO(TTallControl, table) {}

// Starts drags between controls by itself; counts the Esc keys it hears.
// Pictured, its drags show a lime picture in a navy frame.
class TDragSource : public TTallControl {
public:
    explicit TDragSource(TComponent* owner) : TTallControl(owner) { SetDragMode(dmAutomatic); }
    int32_t Escapes = 0;
    bool Pictured = false;

protected:
    void KeyDown(uint16_t& key, TShiftState shift) override
    {
        Escapes += key == VK_ESCAPE;
        TTallControl::KeyDown(key, shift);
    }
    bool HasDragImages() override { return Pictured; }
    TSize GetDragImagesSize() override { return {48, 24}; }
    void DrawDragImage(TqaCanvas* canvas, const TRect& r) override
    {
        canvas->FillRect(r, clNavy);
        canvas->FillRect(RectInflateBy(r, -2, -2, -2, -2), clLime);
    }
};

// A form with a drag source at its left and room for a target at its right.
struct TDragForm {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();
    TDragSource* Source = new TDragSource(Form);

    explicit TDragForm(bool pictured = false)
    {
        Form->SetBounds(100, 100, 420, 200);
        Source->Pictured = pictured;
        Source->SetBounds(10, 10, 150, 150);
        Source->SetParent(Form);
    }
    // Shown and active, the pointer on the source.
    bool Show()
    {
        UiTest::ShowForm(Form);
        if (!UiTest::WaitUntil([this] { return Form->GetActive(); }))
            return false;
        MoveTo(Source, {50, 50});
        return true;
    }
};

// Runs the xdotool chain (its words separated by spaces) while the program
// goes on; polled after each event.
void RunChain(const QString& chain, const std::function<void()>& poll)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), chain.split(QLatin1Char(' ')));
    ASSERT_TRUE(UiTest::WaitUntil(
        [&] {
            poll();
            return xdotool.state() == QProcess::NotRunning;
        },
        10000));
    Wait(200);
    poll();
}

} // namespace

TEST(RealInput, HoldingTheDownArrowRepeatsWhileThePointerStaysOnIt)
{
    UiTest::TUiApp app;
    TForm* form = app.App().CreateForm<TForm>();
    form->SetBounds(100, 100, 300, 120);
    auto* bar = new TqaScrollBar(form);
    bar->SetBounds(10, 10, 200, 17);
    bar->SetParent(form);
    bar->SetMax(1000);
    UiTest::ShowForm(form);
    ASSERT_TRUE(UiTest::WaitUntil([form] { return form->GetActive(); }));
    MoveTo(bar, {192, 8});
    Xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
    ASSERT_TRUE(UiTest::WaitUntil([bar] { return bar->GetPosition() == 1; }));
    // One at the press, then the timer's steps while it is held.
    EXPECT_TRUE(UiTest::WaitUntil([bar] { return bar->GetPosition() >= 3; }));
    // Off the arrow the steps pause: the pointer is off once the move is
    // made, so the next tick, however late, steps once more at the most and
    // stops. The press goes on.
    MoveTo(bar, {100, 60});
    const int32_t left = bar->GetPosition();
    Wait(400);
    const int32_t paused = bar->GetPosition();
    EXPECT_LE(paused, left + 1);
    EXPECT_EQ(bar->GetState().PressedPart, sbpLineDown);
    // Back on the arrow they go on.
    MoveTo(bar, {192, 8});
    EXPECT_TRUE(UiTest::WaitUntil([bar, paused] { return bar->GetPosition() > paused; }));
    Xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
    UiTest::WaitUntil([bar] { return bar->GetState().PressedPart == sbpNone; });
    const int32_t released = bar->GetPosition();
    Wait(300);
    EXPECT_EQ(bar->GetPosition(), released);
    UiTest::SaveScreenshot(bar, QStringLiteral("lnf-scrollbar-held"));
}

TEST(RealInput, AMiddleClickScrollsUntilALeftPress)
{
    UiTest::TUiApp app;
    TForm* form = app.App().CreateForm<TForm>();
    form->SetBounds(100, 100, 320, 260);
    auto* control = new TTallControl(form);
    control->SetBounds(10, 10, 200, 200);
    control->SetParent(form);
    UiTest::ShowForm(form);
    ASSERT_TRUE(UiTest::WaitUntil([form] { return form->GetActive(); }));
    control->UpdateScrollBars();
    ASSERT_TRUE(control->GetVScrollBar()->GetVisible());
    MoveTo(control, {80, 60});
    // One xdotool chain: the middle click, 40 pixels down, half a second
    // there, then a left click; the mode's loop runs meanwhile.
    QProcess chain;
    chain.start(QStringLiteral("xdotool"),
                {QStringLiteral("click"), QStringLiteral("2"), QStringLiteral("sleep"), QStringLiteral("0.3"),
                 QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("0"), QStringLiteral("40"),
                 QStringLiteral("sleep"), QStringLiteral("0.5"), QStringLiteral("click"), QStringLiteral("1")});
    // The mode's loop runs inside this wait, until the left click ends it.
    ASSERT_TRUE(UiTest::WaitUntil([&] { return chain.state() == QProcess::NotRunning; }));
    Wait(200);
    EXPECT_FALSE(control->IsScrollingContent());
    // Speed 6 there: a step every 7 ticks of 20 ms, a few in half a second.
    EXPECT_GE(control->Steps, 1);
    EXPECT_LE(control->Steps, 8);
    EXPECT_FALSE(control->GetMouseCapture());
}

TEST(RealInput, ACtrlDragOverATargetThatTakesItShowsTheCopyCursor)
{
    TDragForm drag;
    auto* target = new TPanel(drag.Form);
    target->SetBounds(250, 10, 150, 150);
    target->SetParent(drag.Form);
    bool dropped = false;
    target->OnDragOver = [](TObject*, TObject*, int32_t, int32_t, TDragState, bool& accept) { accept = true; };
    target->OnDragDrop = [&](TObject*, TObject*, int32_t, int32_t) { dropped = true; };
    ASSERT_TRUE(drag.Show());
    const TPoint over = target->ClientToScreen({75, 75});
    bool copying = false;
    RunChain(QStringLiteral("keydown ctrl mousedown 1 sleep 0.3 mousemove_relative -- 10 0 sleep 0.3 "
                            "mousemove %1 %2 sleep 0.5 mouseup 1 keyup ctrl")
                 .arg(over.X)
                 .arg(over.Y),
             [&] { copying |= drag.Source->Dragging() && Screen()->GetCursor() == crqaDragCopy; });
    EXPECT_TRUE(copying);
    EXPECT_TRUE(dropped);
    EXPECT_FALSE(drag.Source->Dragging());
}

TEST(RealInput, TheDragShowsItsPictureUnderThePointerAndTheDropGoesThroughIt)
{
    // The target shows drag images.
    TDragForm drag(true);
    auto* target = new TPanel(drag.Form);
    target->SetBounds(250, 10, 150, 150);
    target->SetParent(drag.Form);
    TControlStyle style = target->GetControlStyle();
    style.Include(csDisplayDragImage);
    target->SetControlStyle(style);
    bool dropped = false;
    target->OnDragOver = [](TObject*, TObject*, int32_t, int32_t, TDragState, bool& accept) {
        accept = true;
    };
    target->OnDragDrop = [&](TObject*, TObject*, int32_t, int32_t) { dropped = true; };
    ASSERT_TRUE(drag.Show());
    const TPoint over = target->ClientToScreen({60, 60});
    const QRect area(drag.Form->GetLeft(), drag.Form->GetTop(), drag.Form->GetWidth(),
                     drag.Form->GetHeight());
    // Over the target: the picture's window at the pointer (its hot spot
    // the corner), and the screen showing it there.
    QRect placed;
    QImage screen;
    RunChain(
        QStringLiteral(
            "mousedown 1 sleep 0.3 mousemove_relative -- 10 0 sleep 0.3 mousemove %1 %2 sleep 1 mouseup 1")
            .arg(over.X)
            .arg(over.Y),
        [&] {
            TDragImageList* images = drag.Source->Dragging() ? DragObject()->GetDragImages() : nullptr;
            if (!images || !images->DragWindow() || !images->DragWindow()->isVisible() ||
                QCursor::pos() != QPoint(over.X, over.Y))
                return;
            placed = images->DragWindow()->geometry();
            const QImage shot = QGuiApplication::primaryScreen()
                                    ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                    .toImage();
            if (shot.pixel(over.X - area.x() + 24, over.Y - area.y() + 12) == qRgb(0, 255, 0))
                screen = shot;
        });
    EXPECT_EQ(placed, QRect(over.X, over.Y, 48, 24));
    ASSERT_FALSE(screen.isNull()) << "the picture never showed on the screen";
    // The navy frame is the picture's transparent colour (its bottom-left
    // pixel): the target shows through there.
    EXPECT_EQ(screen.pixel(over.X - area.x() + 1, over.Y - area.y() + 1),
              screen.pixel(over.X - area.x() + 60, over.Y - area.y() + 40));
    EXPECT_TRUE(screen.save(TestOutput::FilePath(QStringLiteral("lnf-drag-image.png")), "PNG"));
    EXPECT_TRUE(dropped);
    EXPECT_FALSE(drag.Source->Dragging());
    // The picture went with the drag.
    for (const QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible() && window->windowFlags().testFlag(Qt::WindowTransparentForInput));
}

TEST(RealInput, EscDuringTheDragDetectionCancelsItAndIsStillHeard)
{
    TDragForm drag;
    ASSERT_TRUE(drag.Show());
    bool dragged = false;
    RunChain(QStringLiteral("mousedown 1 sleep 0.3 key Escape sleep 0.3 mousemove_relative -- 20 0 sleep 0.3 "
                            "mouseup 1"),
             [&] { dragged |= drag.Source->Dragging(); });
    EXPECT_FALSE(dragged);
    EXPECT_EQ(drag.Source->Escapes, 1);
    EXPECT_FALSE(drag.Source->GetMouseCapture());
}

TEST(RealInput, APictureOnTheClipboardIsAnImageForOtherPrograms)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        GTEST_SKIP() << "xclip is not installed";
    UiTest::TUiApp app;
    const auto xclip = [](QProcess& process, const QStringList& args) {
        process.start(QStringLiteral("xclip"),
                      QStringList{QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                  QStringLiteral("-t"), QStringLiteral("image/png")} +
                          args);
    };
    // Ours, drawn on white, read by xclip as PNG.
    TRGBColors bits(4, TRGBQuad{0, 0, 255, 255});
    bits[0] = TRGBQuad{0, 0, 0, 0};
    TqeGPImage::CreateFromBits(2, 2, bits, true)->SaveToClipboardFormat();
    QProcess out;
    xclip(out, {QStringLiteral("-o")});
    ASSERT_TRUE(UiTest::WaitUntil([&] { return out.state() == QProcess::NotRunning; }));
    const QImage read = QImage::fromData(out.readAllStandardOutput(), "PNG");
    ASSERT_EQ(read.size(), QSize(2, 2));
    EXPECT_EQ(read.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(read.pixel(1, 1), qRgb(255, 0, 0));

    // xclip's PNG with alpha (3 x 1, so it is not ours), read by the
    // picture with its alpha.
    QGuiApplication::clipboard()->setText(QStringLiteral("nada"));
    QImage glyph(3, 1, QImage::Format_ARGB32);
    glyph.fill(Qt::transparent);
    glyph.setPixelColor(0, 0, Qt::blue);
    glyph.setPixelColor(2, 0, Qt::green);
    const QString file = TestOutput::FilePath(QStringLiteral("glyph.png"));
    ASSERT_TRUE(glyph.save(file, "PNG"));
    QProcess in;
    xclip(in, {QStringLiteral("-quiet"), QStringLiteral("-i"), file});
    ASSERT_TRUE(
        UiTest::WaitUntil([] { return QGuiApplication::clipboard()->mimeData()->hasImage(); }));
    TqeGPImage pasted;
    ASSERT_TRUE(pasted.LoadFromClipboardFormat());
    EXPECT_EQ(pasted.GetWidth(), 3);
    EXPECT_TRUE(pasted.IsAlphaUsed());
    TRGBColors colors;
    pasted.GetBitmapBits(colors);
    ASSERT_EQ(colors.size(), 3u);
    EXPECT_EQ(colors[0], (TRGBQuad{255, 0, 0, 255}));
    EXPECT_EQ(colors[1].rgbReserved, 0);
    EXPECT_EQ(colors[2], (TRGBQuad{0, 255, 0, 255}));
    in.terminate();
    in.waitForFinished();
}
