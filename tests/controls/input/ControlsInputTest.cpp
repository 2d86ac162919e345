// Docking under real input on an X server of the test's own, driven by
// xdotool: a click on a dock panel's grabber leaves its control docked; a
// control dragged off by the grabber past the drag threshold floats in a
// window of its own where the drag ends, and dragged back by that window's
// caption it docks on the panel again.

#include "controls/KvPanel.h"
#include "platform/ui/SystemMetrics.h"

#include "tests/support/ui/UiHarness.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

using UiTest::TInputScript;

void Xdo(const QStringList& args)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0) << args.join(' ').toStdString();
}

void MoveMouse(const TPoint& p)
{
    Xdo({QStringLiteral("mousemove"), QString::number(p.X), QString::number(p.Y)});
}

// A press at one point, a drag through the others (each waited for), and
// the release at the last.
void Drag(const TPoint& from, const std::vector<std::pair<TPoint, std::function<bool()>>>& through)
{
    std::vector<TInputScript::TStep> steps{TInputScript::Act([&] {
                                               MoveMouse(from);
                                               Xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
                                           }),
                                           [] { return DragObject() != nullptr; }};
    for (const auto& [point, reached] : through) {
        steps.push_back(TInputScript::Act([point = point] { MoveMouse(point); }));
        steps.push_back(reached);
    }
    steps.push_back(TInputScript::Act([] { Xdo({QStringLiteral("mouseup"), QStringLiteral("1")}); }));
    steps.push_back([] { return !GetCaptureControl(); });
    TInputScript(steps).Run();
}

} // namespace

TEST(RealInput, AFloatingControlIsDraggedBackOntoThePanelByItsCaption)
{
    UiTest::TUiApp app;
    TForm* form = app.App().CreateForm<TForm>();
    form->SetBounds(100, 100, 500, 360);
    auto* site = new TKvPanel(form);
    site->SetBounds(10, 10, 220, 300);
    site->SetBorderOuter(fsNone);
    site->SetDockSite(true);
    site->SetParent(form);
    auto* control = new TPanel(form);
    control->SetCaption(QStringLiteral("Ferramentas"));
    site->GetDockManager()->InsertControl(control);
    UiTest::ShowForm(form);
    ASSERT_TRUE(UiTest::WaitUntil([form] { return form->GetActive(); }));

    // A click on the grabber, and a press that moves less than the drag
    // threshold, leave it docked.
    const TPoint grabber = site->ClientToScreen(TPoint(40, 6));
    const int32_t within = MouseDragThreshold() - 1;
    for (const TPoint& release : {grabber, TPoint(grabber.X + within, grabber.Y + within)}) {
        Drag(grabber, {{release, [] { return true; }}});
        EXPECT_EQ(control->GetParent(), site);
        EXPECT_EQ(site->GetDockManager()->GetDockClients(), std::vector<TControl*>{control});
        EXPECT_EQ(DragObject(), nullptr);
    }

    // Dragged off by its grabber and dropped beside the form, it floats
    // there; it stays docked while the drag goes on.
    const TPoint beside{form->GetLeft() + form->GetWidth() + 80, form->GetTop() + 60};
    Drag(grabber, {{{grabber.X + 20, grabber.Y + 20}, [] { return DragObject() != nullptr; }},
                   {beside, [&] { return GetCursorPos() == beside && control->GetParent() == site; }}});
    auto* floating = dynamic_cast<TCustomDockForm*>(control->GetParent());
    ASSERT_NE(floating, nullptr);
    ASSERT_TRUE(UiTest::WaitUntil([floating] { return floating->Showing(); }));
    EXPECT_EQ(TPoint(floating->GetLeft(), floating->GetTop()), beside);
    EXPECT_TRUE(site->GetDockManager()->GetDockClients().empty());
    UiTest::SaveScreenshot(floating, QStringLiteral("flutuante-pela-legenda"));

    // Its window's own caption drags it back: over the panel the dock frame
    // shows, and the release docks it.
    const TRect caption = floating->CaptionRect();
    const TPoint grab{floating->GetLeft() + caption.Left + 20, floating->GetTop() + (caption.Top + caption.Bottom) / 2};
    const TPoint over = site->ClientToScreen(TPoint(100, 150));
    Drag(grab, {{{grab.X - 20, grab.Y + 10}, [] { return true; }},
                {over, [] {
                     auto* drag = dynamic_cast<TDragDockObject*>(DragObject());
                     return drag && drag->DockFrameShown();
                 }}});
    EXPECT_EQ(control->GetParent(), site);
    EXPECT_EQ(site->GetDockManager()->GetDockClients(), std::vector<TControl*>{control});
    UiTest::SaveScreenshot(form, QStringLiteral("encaixado-pela-legenda"));
}
