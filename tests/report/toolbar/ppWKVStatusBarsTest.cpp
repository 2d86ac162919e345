// The themed status bar: panel layout by priorities, hosted controls, the
// theme's calls, the simple panel and the size grip.

#include "report/toolbar/ppWKVStatusBars.h"

#include "RecordingTheme.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/ui/UiHarness.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks a themed status bar through what callers can observe: panel rectangles, hosted control
// bounds, the theme's call log and the form's size. Every test starts with a fresh application, a
// form 300 wide and a bar parented to it, with no panels added by the fixture. Layout tests need
// no visible window, while the painting and grip tests show the form first. Tests that read the
// shared theme log clear it just before the action they measure.
class StatusBars : public ::testing::Test {
protected:
    StatusBars()
    {
        FForm = FApp.App().CreateForm<TForm>();
        FForm->SetBounds(100, 100, 300, 120);
        FBar = new TppWKVStatusBar(FForm);
        FBar->SetParent(FForm);
    }

    struct Panel {
        int32_t Width, ViewPriority, StretchPriority, MaxSize;
    };
    struct Placed {
        bool Visible;
        int32_t Left, Right;
        friend bool operator==(const Placed&, const Placed&) = default;
    };

    // Returns one entry per panel in index order; a hidden panel is expected as {false, 0, 0}.
    // Clearing the panels first keeps successive calls in one test independent, but the last set
    // stays on the bar for later checks.
    std::vector<Placed> Layout(int32_t barWidth, const std::vector<Panel>& panels)
    {
        FBar->GetPanels()->Clear();
        // Without alignment the bar keeps the width given here instead of taking the form's.
        FBar->SetAlign(alNone);
        FBar->SetBounds(0, 0, barWidth, 22);
        for (const Panel& p : panels) {
            TppWKVStatusPanel* panel = FBar->GetPanels()->Add();
            panel->SetWidth(p.Width);
            panel->SetViewPriority(p.ViewPriority);
            panel->SetStretchPriority(p.StretchPriority);
            panel->SetMaxSize(p.MaxSize);
        }
        FBar->LayoutPanels();
        std::vector<Placed> out;
        for (int32_t i = 0; i < FBar->GetPanels()->GetCount(); ++i) {
            const TppWKVStatusPanel* panel = FBar->GetPanels()->GetItems(i);
            out.push_back({panel->GetVisible(), panel->GetBoundsRect().Left, panel->GetBoundsRect().Right});
        }
        return out;
    }

    // Constructed before the fixture's constructor body runs, which needs it to create the form.
    UiTest::TUiApp FApp;
    TForm* FForm = nullptr;
    TppWKVStatusBar* FBar = nullptr;
};

TEST_F(StatusBars, PanelsAreLaidOutByViewAndStretchPriority)
{
    // Priority 0 never shows; the lower priority gives way for lack of room.
    EXPECT_EQ(Layout(150, {{100, 100, 0, 0}, {100, 50, 0, 0}, {100, 0, 0, 0}}),
              (std::vector<Placed>{{true, 0, 100}, {false, 0, 0}, {false, 0, 0}}));
    // Two panels that must show both stay; one beyond the bar's end is hidden.
    EXPECT_EQ(Layout(150, {{100, 100, 0, 0}, {100, 100, 0, 0}}),
              (std::vector<Placed>{{true, 0, 100}, {true, 100, 200}}));
    // The second panel would start at 100, past the bar's end at 80, so even equal priority cannot
    // keep it. In the 150 case it starts inside the bar and may run over the end.
    EXPECT_EQ(Layout(80, {{100, 100, 0, 0}, {100, 100, 0, 0}}),
              (std::vector<Placed>{{true, 0, 100}, {false, 0, 0}}));
    // Free space goes to the highest stretch priority up to its limit, the
    // rest to the next.
    EXPECT_EQ(Layout(200, {{100, 100, 50, 120}, {60, 100, 10, 0}}),
              (std::vector<Placed>{{true, 0, 120}, {true, 120, 200}}));
    // A panel already at its limit takes nothing.
    EXPECT_EQ(Layout(200, {{120, 100, 50, 120}, {40, 100, 10, 0}}),
              (std::vector<Placed>{{true, 0, 120}, {true, 120, 200}}));
    // A limit below the panel's own width does not shrink it: 120 stays 120 despite the limit of
    // 100. Stretch priority 0 takes no free space, so 160 to 200 stays empty.
    EXPECT_EQ(Layout(200, {{120, 100, 50, 100}, {40, 100, 0, 0}}),
              (std::vector<Placed>{{true, 0, 120}, {true, 120, 160}}));
    // Uses the panels left by the last layout: 130 falls in the second one (120 to 160), 170 in
    // the empty rest.
    EXPECT_EQ(FBar->GetPanelAt(130, 10), FBar->GetPanels()->GetItems(1));
    EXPECT_EQ(FBar->GetPanelAt(170, 10), nullptr);
}

TEST_F(StatusBars, HostedControlsFollowTheirPanels)
{
    auto* edit = new TEdit(FForm);
    edit->SetParent(FBar);
    TppWKVStatusPanel* panel = FBar->GetPanels()->FindPanel(edit);
    ASSERT_NE(panel, nullptr) << "a new child control gets a panel";
    panel->SetWidth(80);
    UiTest::ShowForm(FForm);
    FBar->RefreshPanels();
    EXPECT_EQ(edit->GetBoundsRect(), panel->GetBoundsRect());
    // View priority 0 hides the panel, and the control must collapse with it rather than stay at
    // its old place.
    panel->SetViewPriority(0);
    EXPECT_TRUE(edit->GetBoundsRect().IsEmpty());
    // The form is the bar's parent, not a control inside it, so a panel must refuse it.
    EXPECT_THROW(panel->SetControl(FForm), EInvalidOperation);
    // The panel is removed along with the edit, so the panel pointer must not be used after this.
    delete edit;
    EXPECT_EQ(FBar->GetPanels()->GetCount(), 0) << "the panel goes with its control";
}

TEST_F(StatusBars, PaintsThroughTheTheme)
{
    TppWKVStatusPanel* first = FBar->GetPanels()->Add();
    first->SetText("Página 1 de 3");
    first->SetWidth(120);
    TppWKVStatusPanel* second = FBar->GetPanels()->Add();
    second->SetText("100%");
    second->SetEnabled(false);
    UiTest::ShowForm(FForm);
    // Showing the form may already have painted, so the log is emptied to count a single repaint.
    TRecordingTheme::Log().clear();
    FBar->Repaint();
    const QStringList log = TRecordingTheme::Log();
    EXPECT_TRUE(log.value(0).startsWith("PaintStatusBar (0,0,300,22) part=0")) << log.value(0).toStdString();
    EXPECT_EQ(log.filter("PaintSeparator").size(), 2);
    const QStringList captions = log.filter("PaintCaption");
    // Asserted rather than expected because both entries are indexed below.
    ASSERT_EQ(captions.size(), 2);
    EXPECT_TRUE(captions[0].contains("\"Página 1 de 3\"") && captions[0].contains("ViewType=0x10000 Options=0x0 Enabled"));
    EXPECT_FALSE(captions[1].contains("Enabled"));
    EXPECT_EQ(log.filter("part=3").size(), 1) << "the grip at the form's corner";
    UiTest::SaveScreenshot(FForm, "status-bar");

    // The simple text replaces both panels, so the two captions become one.
    FBar->SetSimplePanel(true);
    FBar->SetSimpleText("Gerando página 2");
    TRecordingTheme::Log().clear();
    FBar->Repaint();
    EXPECT_EQ(TRecordingTheme::Log().filter("PaintCaption").size(), 1);
    EXPECT_TRUE(TRecordingTheme::Log().filter("PaintCaption")[0].contains("Gerando"));
}

TEST_F(StatusBars, TheGripResizesTheFormFromItsCorner)
{
    UiTest::ShowForm(FForm);
    ASSERT_TRUE(FBar->GripShown());
    const TRect grip = FBar->GripRect();
    const TPoint at{(grip.Left + grip.Right) / 2, (grip.Top + grip.Bottom) / 2};
    // The hit test message carries screen coordinates, hence the conversion from the bar's client
    // point.
    EXPECT_EQ(FBar->Perform(WM_NCHITTEST, 0, PointToLParam(FBar->ClientToScreen(at))), HTBOTTOMRIGHT);
    const int32_t width = FForm->GetWidth(), height = FForm->GetHeight();
    UiTest::MouseDown(FBar, at);
    // The form must grow by exactly the distance dragged, 30 across and 20 down.
    UiTest::MouseMove(FBar, {at.X + 30, at.Y + 20});
    UiTest::MouseUp(FBar, {at.X + 30, at.Y + 20});
    EXPECT_EQ(FForm->GetWidth(), width + 30);
    EXPECT_EQ(FForm->GetHeight(), height + 20);
    // Away from the form's corner there is no grip.
    FBar->SetAlign(alTop);
    EXPECT_FALSE(FBar->GripShown());
}

TEST_F(StatusBars, ThemeChangesRelayTheBar)
{
    FBar->GetPanels()->Add();
    TRecordingTheme::Log().clear();
    // Selecting the theme already in use must still notify the bar, which shows by asking for its
    // margins again.
    SelectTheme(CurrentThemeName());
    EXPECT_FALSE(TRecordingTheme::Log().filter("GetMargins 3").isEmpty());
}

} // namespace
