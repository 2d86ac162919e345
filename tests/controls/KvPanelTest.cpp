// Panels, the status bar and its panes, and the shared blink timer.

#include "controls/KvButton.h"
#include "controls/KvPanel.h"
#include "controls/KvStatus.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Themes.h"
#include "tests/controls/ColorNameStyle.h"
#include "tests/support/ui/RecordingStyles.h"
#include "tests/support/ui/UiHarness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <utility>

namespace {

struct KvPanelTest : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();

    // bounds: left, top, width, height.
    template <class T> T* Add(TWinControl* parent, TRect bounds)
    {
        auto* control = new T(Form);
        control->SetBounds(bounds.Left, bounds.Top, bounds.Right, bounds.Bottom);
        control->SetParent(parent);
        return control;
    }
};

TEST_F(KvPanelTest, ChildrenAlignInsideTheBorders)
{
    auto* panel = Add<TKvPanel>(Form, {0, 0, 100, 60});
    panel->SetBorderOuter(fsBump);
    auto* child = Add<TKvPanel>(panel, {0, 0, 10, 10});
    child->SetAlign(alClient);
    EXPECT_EQ(child->GetBoundsRect(), (TRect{2, 2, 98, 58}));
    panel->SetBorderSides({sdLeft, sdBottom});
    EXPECT_EQ(child->GetBoundsRect(), (TRect{2, 0, 100, 58}));
    panel->SetBorderSides({});
    EXPECT_EQ(child->GetBoundsRect(), (TRect{0, 0, 100, 60}));
    panel->SetBorderSides(AllSides);
    panel->SetBorderWidth(3);
    panel->SetBorderInner(fsFlat);
    EXPECT_EQ(child->GetBoundsRect(), (TRect{6, 6, 94, 54}));
}

TEST_F(KvPanelTest, BottomAlignedPanelKeepsItsBottomEdge)
{
    Form->SetClientSize(200, 150);
    auto* panel = Add<TKvPanel>(Form, {0, 100, 200, 50});
    panel->SetAlign(alBottom);
    panel->SetHeight(80);
    EXPECT_EQ(panel->GetTop() + panel->GetHeight(), 150);
}

TEST_F(KvPanelTest, DisablingRemembersTheChildrensStates)
{
    auto* panel = Add<TKvPanel>(Form, {0, 0, 200, 100});
    auto* a = Add<TEdit>(panel, {5, 5, 50, 20});
    auto* b = Add<TEdit>(panel, {5, 30, 50, 20});
    b->SetEnabled(false);
    panel->SetEnabled(false);
    EXPECT_FALSE(a->GetEnabled());
    EXPECT_FALSE(b->GetEnabled());
    auto* late = Add<TEdit>(panel, {5, 60, 50, 20});
    late->SetEnabled(false);
    panel->SetEnabled(true);
    EXPECT_TRUE(a->GetEnabled());
    EXPECT_FALSE(b->GetEnabled());
    // A child that came while the panel was disabled is enabled with it.
    EXPECT_TRUE(late->GetEnabled());
}

TEST_F(KvPanelTest, GradientPanelFillsFromStartToStop)
{
    auto* panel = Add<TKvPanel>(Form, {0, 0, 60, 40});
    panel->SetBorderOuter(fsNone);
    panel->SetVisualStyle(vsGradient);
    panel->SetGradientColorStyle(gcsCustom);
    panel->SetGradientColorStart(clRed);
    panel->SetGradientColorStop(clBlue);
    UiTest::ShowForm(Form);
    const QImage shot = UiTest::Grab(Form);
    EXPECT_EQ(UiTest::PixelColor(shot, 30, 0), clRed);
    EXPECT_NE(UiTest::PixelColor(shot, 30, 39), clRed);
    EXPECT_EQ(UiTest::PixelColor(shot, 0, 20), UiTest::PixelColor(shot, 59, 20));
    // The status bar's custom gradient runs the other way.
    auto* bar = Add<TKvStatusBar>(Form, {0, 0, 100, 19});
    bar->SetVisualStyle(vsGradient);
    bar->SetGradientColorStyle(gcsCustom);
    bar->SetGradientColorStart(clRed);
    bar->SetGradientColorStop(clBlue);
    UiTest::ProcessEvents();
    const QImage barShot = UiTest::Grab(bar);
    EXPECT_EQ(UiTest::PixelColor(barShot, 20, 0), clBlue);
}

TEST_F(KvPanelTest, StatusBarGripScalingAndSimpleStatus)
{
    Form->SetClientSize(400, 200);
    auto* bar = Add<TKvStatusBar>(Form, {0, 0, 400, 19});
    EXPECT_EQ(bar->GetAlign(), alBottom);
    auto* left = Add<TKvStatusPane>(bar, {0, 0, 300, 19});
    auto* right = Add<TKvStatusPane>(bar, {300, 0, 100, 19});
    bar->SetAutoScalePanes(true);
    Form->SetClientSize(480, 200);
    EXPECT_EQ(bar->GetWidth(), 480);
    EXPECT_EQ(left->GetWidth(), 360);
    EXPECT_EQ(right->GetWidth(), 120);
    // Below 50 pixels nothing is recorded: the next resize scales by the whole change.
    bar->SetAutoScalePanes(false);
    Form->SetClientSize(40, 200);
    bar->SetAutoScalePanes(true);
    left->SetWidth(300);
    right->SetWidth(100);
    Form->SetClientSize(400 + 80 + 80, 200);
    // 80 more than the last recorded 480: 300 of 480 takes 50 of it.
    EXPECT_EQ(left->GetWidth(), 300 + 50);

    right->SetVisible(false);
    bar->SetSimpleStatus(true);
    EXPECT_FALSE(left->GetVisible());
    bar->SetSimpleStatus(false);
    EXPECT_TRUE(left->GetVisible());
    EXPECT_TRUE(right->GetVisible());

    Form->SetBorderStyle(bsSingle);
    EXPECT_FALSE(bar->SizeGripValid());
}

// A form that records the sizing commands it gets instead of sizing.
class TGripForm : public TForm {
public:
    using TForm::TForm;
    std::vector<uintptr_t> Commands;

protected:
    void Dispatch(TMessage& message) override
    {
        if (message.Msg == WM_SYSCOMMAND) {
            Commands.push_back(message.WParam);
            return;
        }
        TForm::Dispatch(message);
    }
};

TEST_F(KvPanelTest, SizeGripSizesTheFormThroughTheBarAndItsLastPane)
{
    auto* form = App.App().CreateForm<TGripForm>();
    form->SetClientSize(300, 100);
    auto* bar = new TKvStatusBar(form);
    bar->SetParent(form);
    auto* pane = new TKvStatusPane(form);
    pane->SetBounds(0, 0, 120, 19);
    pane->SetParent(bar);
    int presses = 0;
    bar->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++presses; };
    UiTest::ShowForm(form);
    ASSERT_TRUE(bar->SizeGripValid());
    const int32_t w = bar->GetWidth();
    UiTest::MouseDown(bar, {w - 14, 10});
    UiTest::MouseUp(bar, {w - 14, 10});
    EXPECT_EQ(presses, 1) << "one pixel left of the grip is an ordinary press";
    EXPECT_TRUE(form->Commands.empty());
    UiTest::MouseDown(bar, {w - 5, 10});
    UiTest::MouseUp(bar, {w - 5, 10});
    ASSERT_EQ(form->Commands.size(), 1u);
    EXPECT_EQ(form->Commands[0], 0xF008u);
    // The rightmost pane passes its last 12 pixels on to the grip.
    pane->SetBounds(100, 0, w - 100, 19);
    UiTest::MouseDown(bar, {w - 3, 10});
    UiTest::MouseUp(bar, {w - 3, 10});
    EXPECT_EQ(form->Commands.size(), 2u);
    UiTest::MouseDown(bar, {w - 30, 10});
    UiTest::MouseUp(bar, {w - 30, 10});
    EXPECT_EQ(form->Commands.size(), 2u);
    EXPECT_EQ(presses, 1);
}

TEST_F(KvPanelTest, PaneSizesAndColours)
{
    auto* bar = Add<TKvStatusBar>(Form, {0, 0, 300, 19});
    auto* pane = Add<TKvStatusPane>(bar, {0, 0, 100, 19});
    pane->SetAutoSize(true);
    EXPECT_EQ(pane->GetWidth(), 40);
    pane->SetCaption(QStringLiteral("ABC"));
    TBitmap scratch(1, 1);
    scratch.GetCanvas()->SetFont(pane->GetFont());
    EXPECT_EQ(pane->GetWidth(), 2 * 1 + scratch.GetCanvas()->TextWidth(QStringLiteral("ABC")) + 2 + 6);
    pane->SetFillColor(clRed);
    EXPECT_FALSE(pane->GetParentFillColor());
    bar->SetColor(clLime);
    EXPECT_EQ(pane->GetFillColor(), clRed);
    pane->SetParentFillColor(true);
    bar->SetColor(clYellow);
    EXPECT_EQ(pane->GetFillColor(), clYellow);
    // Text inset: border width plus the frame's depth.
    pane->SetFrameStyle(fsLowered);
    EXPECT_EQ(pane->GetTextRect().Left, 3);
    pane->SetFrameStyle(fsFlatRounded);
    EXPECT_EQ(pane->GetFrameStyle(), fsLowered);
}

// A blinking control whose blink frees another registered pane.
class TPaneFreeingProbe : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    TControl* Victim = nullptr;
    int Ticks = 0;

protected:
    void Dispatch(TMessage& message) override
    {
        if (message.Msg == CM_KVBLINKQUERY) {
            message.Result = 1;
            return;
        }
        if (message.Msg == CM_KVBLINKSTATE) {
            ++Ticks;
            delete std::exchange(Victim, nullptr);
            return;
        }
        TGraphicControl::Dispatch(message);
    }
};

TEST_F(KvPanelTest, BlinkTickSkipsAPaneFreedDuringTheTick)
{
    auto* bar = Add<TKvStatusBar>(Form, {0, 0, 300, 19});
    auto* first = Add<TKvStatusPane>(bar, {0, 0, 100, 19});
    TPaneFreeingProbe probe(nullptr);
    BlinkingControls()->Add(&probe);
    auto* victim = Add<TKvStatusPane>(bar, {100, 0, 100, 19});
    victim->SetBlinking(true);
    probe.Victim = victim;
    // Under the sanitizers a call to the freed pane would be caught here.
    BlinkingControls()->TimerFired(nullptr);
    EXPECT_EQ(probe.Ticks, 1);
    EXPECT_EQ(probe.Victim, nullptr);
    EXPECT_EQ(bar->GetControlCount(), 1);
    BlinkingControls()->Remove(&probe);
    delete first;
}

TEST_F(KvPanelTest, BlinkPhasesFollowTheSharedTimer)
{
    auto* bar = Add<TKvStatusBar>(Form, {0, 0, 300, 19});
    auto* a = Add<TKvStatusPane>(bar, {0, 0, 100, 19});
    auto* b = Add<TKvStatusPane>(bar, {100, 0, 100, 19});
    ASSERT_NE(BlinkingControls(), nullptr);
    a->SetBlinkIntervalOn(1000);
    EXPECT_EQ(b->GetBlinkIntervalOn(), 1000);
    a->SetBlinkIntervalOn(60);
    a->SetBlinkIntervalOff(40);
    a->SetBlinkColor(clRed);
    a->SetBlinking(true);
    // Turning blinking on waits for the next tick.
    EXPECT_EQ(a->GetCurrentColor(), a->GetFont()->GetColor());
    TKvBlinkingControlsList* list = BlinkingControls();
    list->TimerFired(nullptr);  // bsOff -> bsOn: the normal colour
    EXPECT_EQ(list->GetBlinkState(), bsOn);
    EXPECT_EQ(a->GetCurrentColor(), a->GetFont()->GetColor());
    list->TimerFired(nullptr);  // bsOn -> bsOff: the blink colour
    EXPECT_EQ(a->GetCurrentColor(), clRed);
    EXPECT_EQ(b->GetCurrentColor(), b->GetFont()->GetColor()) << "a pane that does not blink is left alone";
    // And the real timer keeps flipping.
    EXPECT_TRUE(UiTest::WaitUntil([&] { return a->GetCurrentColor() != clRed; }));
    EXPECT_TRUE(UiTest::WaitUntil([&] { return a->GetCurrentColor() == clRed; }));
    a->SetBlinking(false);
    EXPECT_EQ(a->GetCurrentColor(), a->GetFont()->GetColor());
    // A pane freed by another pane's blink handler is skipped, not called.
    b->SetBlinking(true);
    delete a;
    list->TimerFired(nullptr);
    delete b;
    EXPECT_EQ(BlinkingControls(), nullptr);
    auto* fresh = Add<TKvStatusPane>(bar, {0, 0, 100, 19});
    EXPECT_EQ(BlinkingControls()->GetBlinkState(), bsOff);
    EXPECT_EQ(fresh->GetBlinkIntervalOn(), 500);
}

TEST_F(KvPanelTest, AutoHintPaneTakesTheApplicationsHint)
{
    auto* bar = Add<TKvStatusBar>(Form, {0, 0, 300, 19});
    auto* plain = Add<TKvStatusPane>(bar, {0, 0, 100, 19});
    auto* hints = Add<TKvStatusPane>(bar, {100, 0, 100, 19});
    hints->SetAutoHint(true);
    UiTest::ShowForm(Form);
    App.App().SetHint(QStringLiteral("Carrega o arquivo"));
    EXPECT_EQ(hints->GetCaption(), "Carrega o arquivo");
    EXPECT_EQ(plain->GetCaption(), "");
}

}  // namespace

// A dock site docks controls in zones under grabbers that carry their
// captions: the close glyph hides one (the other takes the room); a press on
// a grabber only starts a drag, so a click or a move inside the drag
// threshold leaves the control docked, and a drag past it floats the
// control out into a window of its own where it ends (asking OnUnDock).
TEST_F(KvPanelTest, ADockSitePanelDocksFloatsAndClosesFromTheGrabber)
{
    Form->SetClientSize(300, 240);
    auto* site = Add<TKvPanel>(Form, {10, 10, 200, 200});
    site->SetBorderOuter(fsNone);
    EXPECT_EQ(site->GetDockManager(), nullptr);
    site->SetDockSite(true);
    TKvPanelDockManager* manager = site->GetDockManager();
    ASSERT_NE(manager, nullptr);
    TPanel* docked[2];
    const char* captions[] = {"Um", "Dois"};
    for (int i = 0; i < 2; ++i) {
        docked[i] = new TPanel(Form);
        docked[i]->SetCaption(QString::fromLatin1(captions[i]));
        manager->InsertControl(docked[i]);
    }
    UiTest::ShowForm(Form);
    // Two zones down the panel, each less its grabber of 14 pixels on top.
    EXPECT_EQ(docked[0]->GetBoundsRect(), (TRect{0, 14, 200, 100}));
    EXPECT_EQ(docked[1]->GetBoundsRect(), (TRect{0, 114, 200, 200}));
    UiTest::SaveScreenshot(Form, QStringLiteral("painel-encaixe"));
    const QImage shot = UiTest::Grab(site);
    // Windowed and unfocused: the inactive caption colours.
    EXPECT_EQ(UiTest::PixelColor(shot, 60, 2), ColorToRGB(clInactiveCaption));

    // Left of the zones for a panel along the top.
    site->SetAlign(alTop);
    EXPECT_EQ(docked[0]->GetBoundsRect().Left, 14);
    site->SetAlign(alNone);
    site->SetBounds(10, 10, 200, 200);

    // The close glyph hides the second; the first takes the whole panel.
    const TRect close = manager->CloseRect(manager->ZoneOf(docked[1]));
    UiTest::Click(site, TPoint((close.Left + close.Right) / 2, (close.Top + close.Bottom) / 2));
    EXPECT_FALSE(docked[1]->GetVisible());
    EXPECT_EQ(docked[0]->GetBoundsRect(), (TRect{0, 14, 200, 200}));

    int undocked = 0;
    site->OnUnDock = [&](TObject*, TControl* control, TWinControl* target, bool&) {
        undocked += control == docked[0] && !target;
    };
    const int32_t t = MouseDragThreshold();
    const struct {
        const char* Name;
        TPoint By;
        bool Floats;
    } presses[] = {{"a click", {0, 0}, false},
                   {"a move inside the threshold", {t - 1, 1 - t}, false},
                   {"a drag past it across", {t, 0}, true},
                   {"a drag past it down", {0, t}, true},
                   {"a long drag", {120, 150}, true}};
    const TPoint grab(30, 6);
    for (const auto& press : presses) {
        SCOPED_TRACE(press.Name);
        undocked = 0;
        const TPoint release = site->ClientToScreen(TPoint(grab.X + press.By.X, grab.Y + press.By.Y));
        UiTest::MouseDown(site, grab);
        EXPECT_EQ(docked[0]->GetParent(), site) << "not before the mouse moves";
        UiTest::MouseMove(site, site->ScreenToClient(release));
        EXPECT_EQ(docked[0]->GetParent(), site) << "not while dragging";
        UiTest::MouseUp(site, site->ScreenToClient(release));
        EXPECT_EQ(DragObject(), nullptr);
        EXPECT_EQ(GetCaptureControl(), nullptr);
        EXPECT_EQ(undocked, press.Floats ? 1 : 0);
        if (!press.Floats) {
            EXPECT_EQ(docked[0]->GetParent(), site);
            EXPECT_EQ(docked[0]->GetBoundsRect(), (TRect{0, 14, 200, 200}));
            continue;
        }
        auto* floating = dynamic_cast<TForm*>(docked[0]->GetParent());
        ASSERT_NE(floating, nullptr);
        EXPECT_EQ(floating->GetCaption(), QStringLiteral("Um"));
        EXPECT_TRUE(floating->GetVisible());
        EXPECT_EQ(TPoint(floating->GetLeft(), floating->GetTop()), release);
        EXPECT_EQ(manager->GetDockClients(), std::vector<TControl*>{docked[1]});
        manager->InsertControl(docked[0]);
        delete floating;
    }
}

// Dragging a control by one dock site's grabber drags it as a dock drag,
// docked where it was until the drop: over another site the frame shows the
// zone it would take there, and the release docks it there once its own
// site let it go (OnUnDock); a site that refuses hides the frame and the
// release floats the control where it ends; a site whose OnUnDock keeps
// the control keeps it docked.
TEST_F(KvPanelTest, ATornOffControlDocksOnAnotherPanelWhereItIsDropped)
{
    Form->SetClientSize(460, 240);
    auto site = [&](int32_t left) {
        auto* panel = Add<TKvPanel>(Form, {left, 10, 200, 200});
        panel->SetBorderOuter(fsNone);
        panel->SetDockSite(true);
        return panel;
    };
    TKvPanel* from = site(10);
    TKvPanel* to = site(250);
    std::vector<QString> events;
    bool keep = false;
    from->OnUnDock = [&](TObject* sender, TControl*, TWinControl* newTarget, bool& allow) {
        events.push_back(sender != from ? QStringLiteral("undock?")
                                        : QStringLiteral("undock to %1").arg(newTarget == to ? "the other" : "none"));
        allow = !keep;
    };
    to->OnGetSiteInfo = [&](TObject*, TControl*, TRect&, TPoint, bool&) {
        events.push_back(QStringLiteral("info"));
    };
    to->OnDockOver = [&](TObject*, TDragDockObject*, int32_t, int32_t, TDragState, bool& accept) {
        events.push_back(accept ? QStringLiteral("over") : QStringLiteral("over refused"));
    };
    to->OnDockDrop = [&](TObject*, TDragDockObject*, int32_t, int32_t) {
        events.push_back(QStringLiteral("drop"));
    };
    TPanel* docked[3];
    for (TPanel*& control : docked) {
        control = new TPanel(Form);
        control->SetCaption(QStringLiteral("Ferramentas"));
        control->SetBounds(0, 0, 60, 40);
    }
    from->GetDockManager()->InsertControl(docked[0]);
    from->GetDockManager()->InsertControl(docked[1]);
    to->GetDockManager()->InsertControl(docked[2]);
    UiTest::ShowForm(Form);

    UiTest::MouseDown(from, TPoint(30, 6));
    const TPoint over = to->ClientToScreen(TPoint(100, 150));
    UiTest::MouseMove(docked[0], docked[0]->ScreenToClient(from->ClientToScreen(TPoint(40, 12))));
    UiTest::MouseMove(docked[0], docked[0]->ScreenToClient(over));
    auto* drag = dynamic_cast<TDragDockObject*>(DragObject());
    ASSERT_NE(drag, nullptr);
    EXPECT_TRUE(drag->DockFrameShown());
    EXPECT_EQ(docked[0]->GetParent(), from);
    // The second half of the panel, where a second zone would lie.
    const TPoint zone = to->ClientToScreen(TPoint(0, 100));
    EXPECT_EQ(drag->GetDockRect(), (TRect{zone.X, zone.Y, zone.X + 200, zone.Y + 100}));
    UiTest::MouseUp(docked[0], docked[0]->ScreenToClient(over));
    EXPECT_EQ(docked[0]->GetParent(), to);
    EXPECT_EQ(to->GetDockManager()->GetDockClients(), (std::vector<TControl*>{docked[2], docked[0]}));
    EXPECT_EQ(events, (std::vector<QString>{QStringLiteral("info"), QStringLiteral("over"),
                                            QStringLiteral("undock to the other"), QStringLiteral("drop")}));
    EXPECT_EQ(docked[0]->GetBoundsRect(), (TRect{0, 114, 200, 200}));
    UiTest::SaveScreenshot(Form, QStringLiteral("dois-encaixados"));

    to->OnDockOver = [](TObject*, TDragDockObject*, int32_t, int32_t, TDragState, bool& accept) {
        accept = false;
    };
    UiTest::MouseDown(from, TPoint(30, 6));
    const TPoint refused = to->ClientToScreen(TPoint(100, 50));
    UiTest::MouseMove(docked[1], docked[1]->ScreenToClient(from->ClientToScreen(TPoint(40, 12))));
    UiTest::MouseMove(docked[1], docked[1]->ScreenToClient(refused));
    ASSERT_NE(DragObject(), nullptr);
    EXPECT_FALSE(dynamic_cast<TDragDockObject*>(DragObject())->DockFrameShown());
    UiTest::MouseUp(docked[1], docked[1]->ScreenToClient(refused));
    auto* floating = dynamic_cast<TForm*>(docked[1]->GetParent());
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(TPoint(floating->GetLeft(), floating->GetTop()), refused);
    EXPECT_TRUE(from->GetDockManager()->GetDockClients().empty());
    delete floating;

    keep = true;
    auto* kept = new TPanel(Form);
    from->GetDockManager()->InsertControl(kept);
    to->OnDockOver = nullptr;
    const struct {
        const char* Name;
        TPoint Release;
        const char* Undock;
    } kepts[] = {{"onto the other site", to->ClientToScreen(TPoint(100, 50)), "undock to the other"},
                 {"nowhere", Form->ClientToScreen(TPoint(230, 230)), "undock to none"}};
    for (const auto& k : kepts) {
        SCOPED_TRACE(k.Name);
        events.clear();
        UiTest::MouseDown(from, TPoint(30, 6));
        UiTest::MouseMove(from, from->ScreenToClient(k.Release));
        UiTest::MouseUp(from, from->ScreenToClient(k.Release));
        EXPECT_EQ(events.back(), QString::fromLatin1(k.Undock));
        EXPECT_EQ(kept->GetParent(), from);
        EXPECT_EQ(from->GetDockManager()->GetDockClients(), std::vector<TControl*>{kept});
        EXPECT_EQ(DragObject(), nullptr);
    }
}

// The grabbers follow the focus: the grabber of the docked control that has
// it (itself or a control inside it) takes the active caption colour, the
// others the inactive one, as the focus moves into, between and out of the
// docked controls.
TEST_F(KvPanelTest, GrabbersShowWhichDockedControlHasTheFocus)
{
    Form->SetClientSize(320, 240);
    auto* site = Add<TKvPanel>(Form, {10, 10, 200, 200});
    site->SetBorderOuter(fsNone);
    site->SetDockSite(true);
    auto* edit = new TEdit(Form);
    edit->SetText(QStringLiteral("Um"));
    auto* holder = new TPanel(Form);
    holder->SetCaption(QStringLiteral("Dois"));
    auto* inner = Add<TEdit>(holder, {10, 10, 100, 24});
    site->GetDockManager()->InsertControl(edit);
    site->GetDockManager()->InsertControl(holder);
    auto* outside = Add<TEdit>(Form, {220, 10, 90, 24});
    UiTest::ShowForm(Form);

    const TColor active = ColorToRGB(clActiveCaption), inactive = ColorToRGB(clInactiveCaption);
    const struct {
        const char* Name;
        TWinControl* Focus;
        TColor First;
        TColor Second;
    } moves[] = {{"into the first", edit, active, inactive},
                 {"between them, into a control inside the second", inner, inactive, active},
                 {"back to the first", edit, active, inactive},
                 {"out of them", outside, inactive, inactive},
                 {"into the second again", inner, inactive, active}};
    int shot = 0;
    for (const auto& move : moves) {
        SCOPED_TRACE(move.Name);
        move.Focus->SetFocus();
        UiTest::ProcessEvents();
        ASSERT_TRUE(move.Focus->Focused());
        const QImage image = UiTest::Grab(site);
        EXPECT_EQ(UiTest::PixelColor(image, 60, 2), move.First);
        EXPECT_EQ(UiTest::PixelColor(image, 60, 102), move.Second);
        UiTest::SaveScreenshot(Form, QStringLiteral("foco-nas-alcas-%1").arg(++shot));
    }
}

// A panel along the top grabs its docked controls on the left, where the
// caption runs upwards in the active caption's text colour, focused or not.
TEST_F(KvPanelTest, TheLeftGrabbersCaptionIsInTheCaptionTextColour)
{
    // The two text colours apart (the defaults are both black): the system
    // colour numbers of the caption text and the inactive caption text.
    SetSysColors({{9, RGB(0xFF, 0, 0)}, {19, RGB(0, 0, 0xFF)}});
    struct TRestore {
        ~TRestore() { ResetSysColors(); }
    } restore;
    Form->SetClientSize(320, 140);
    auto* site = Add<TKvPanel>(Form, {0, 0, 320, 120});
    site->SetBorderOuter(fsNone);
    site->SetAlign(alTop);
    site->SetDockSite(true);
    auto* edit = new TEdit(Form);
    edit->SetText(QStringLiteral("Ferramentas"));
    site->GetDockManager()->InsertControl(edit);
    auto* outside = Add<TEdit>(Form, {10, 120, 100, 20});
    UiTest::ShowForm(Form);
    outside->SetFocus();
    UiTest::ProcessEvents();
    ASSERT_FALSE(edit->Focused());
    site->Invalidate();
    const QImage image = UiTest::Grab(site);
    UiTest::SaveScreenshot(Form, QStringLiteral("alca-a-esquerda"));
    // Below the close glyph, which keeps the inactive text colour.
    int reddish = 0, bluish = 0;
    for (int32_t y = 14; y < 120; ++y)
        for (int32_t x = 0; x < 14; ++x) {
            const TColor c = UiTest::PixelColor(image, x, y);
            reddish += GetRValue(c) - GetBValue(c) > 80;
            bluish += GetBValue(c) - GetRValue(c) > 80;
        }
    EXPECT_GT(reddish, 10);
    EXPECT_EQ(bluish, 0);
}

namespace {

// A style of its own for the panel: the element colours it is given, and
// the texts it was asked to measure and draw.
class TPanelStyle : public TCustomStyleServices {
public:
    std::map<std::pair<TThemedPanel, TElementColor>, TColor> Colors;
    mutable std::vector<QString> Texts;

    using TCustomStyleServices::DrawText;
    QString Name() const override { return QStringLiteral("Teste"); }
    bool IsSystemStyle() const override { return false; }
    TColor GetSystemColor(TColor color) const override { return color == clGrayText ? RGB(1, 2, 3) : color; }
    bool GetElementColor(TThemedPanel element, TElementColor kind, TColor& color) const override
    {
        const auto given = Colors.find({element, kind});
        if (given == Colors.end())
            return false;
        color = given->second;
        return true;
    }
    int32_t DrawText(TCanvas& canvas, TThemedPanel element, const QString& text, TRect& rect, uint32_t flags,
                     TColor color) const override
    {
        Texts.push_back(QStringLiteral("%1 %2 %3 %4")
                            .arg(GetEnumName(element), text, (flags & DT_CALCRECT) ? "measured" : "drawn")
                            .arg(color, 6, 16, QLatin1Char('0')));
        return TCustomStyleServices::DrawText(canvas, element, text, rect, flags, color);
    }
};

} // namespace

// Under a style of its own the panel takes its fill from the style's
// panel background (its Color where the style gives none or clNone), its
// bevel colours from the style's panel bevel (its own where none), and has
// the style measure and draw its caption in the panel's text colour (the
// font colour where none; the style's grey text when disabled).
TEST_F(KvPanelTest, AStyleOfItsOwnColoursAndWritesThePanel)
{
    struct TRestore {
        ~TRestore() { SetStyleServices(nullptr); }
    } restore;
    Form->SetClientSize(220, 100);
    auto* panel = Add<TKvPanel>(Form, {10, 10, 200, 80});
    panel->SetBorderOuter(fsPopup);
    panel->SetColor(RGB(0xC0, 0xB0, 0x20));
    panel->SetBorderHighlight(RGB(0xF0, 0xF0, 0xF0));
    panel->SetBorderShadow(RGB(0x40, 0x40, 0x40));
    panel->SetCaption(QStringLiteral("Proposta"));
    panel->GetFont()->SetColor(RGB(0x10, 0x20, 0x30));
    UiTest::ShowForm(Form);

    const TColor fill = RGB(0x20, 0x80, 0x40), light = RGB(0xE0, 0xF0, 0xFF), dark = RGB(0x00, 0x30, 0x60),
                 text = RGB(0xFF, 0xFF, 0x00);
    const struct {
        const char* Name;
        std::optional<TColor> Fill;
        bool Bevel;
        bool Text;
        bool Enabled;
        TColor ExpectedFill;
        TColor ExpectedText;
    } cases[] = {
        {"every colour given", fill, true, true, true, fill, text},
        {"none given", {}, false, false, true, panel->GetColor(), RGB(0x10, 0x20, 0x30)},
        {"clNone for the fill", clNone, false, true, true, panel->GetColor(), text},
        {"disabled", fill, true, true, false, fill, RGB(1, 2, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto style = std::make_unique<TPanelStyle>();
        TPanelStyle* s = style.get();
        if (c.Fill)
            s->Colors[{tpPanelBackground, ecFillColor}] = *c.Fill;
        if (c.Bevel) {
            s->Colors[{tpPanelBevel, ecEdgeHighLightColor}] = light;
            s->Colors[{tpPanelBevel, ecEdgeShadowColor}] = dark;
        }
        if (c.Text)
            s->Colors[{tpPanelBackground, ecTextColor}] = text;
        SetStyleServices(std::move(style));
        panel->SetEnabled(c.Enabled);
        panel->Invalidate();
        const QImage image = UiTest::Grab(panel);
        EXPECT_EQ(UiTest::PixelColor(image, 5, 5), c.ExpectedFill);
        EXPECT_EQ(UiTest::PixelColor(image, 0, 40), c.Bevel ? light : RGB(0xF0, 0xF0, 0xF0));
        EXPECT_EQ(UiTest::PixelColor(image, 199, 40), c.Bevel ? dark : RGB(0x40, 0x40, 0x40));
        const QString colour = QStringLiteral("%1").arg(c.ExpectedText, 6, 16, QLatin1Char('0'));
        EXPECT_EQ(s->Texts, (std::vector<QString>{QStringLiteral("tpPanelBackground Proposta measured ") + colour,
                                                   QStringLiteral("tpPanelBackground Proposta drawn ") + colour}));
    }
    UiTest::SaveScreenshot(Form, QStringLiteral("painel-estilo-proprio"));
}

namespace {

// A style with a face colour of its own and its own status-pane text.
class TFaceStyle : public TCustomStyleServices {
public:
    static constexpr TColor Face = RGB(0xF0, 0xC0, 0xD0), Text = RGB(0x80, 0x00, 0x40);
    QString Name() const override { return QStringLiteral("Rosa"); }
    bool IsSystemStyle() const override { return false; }
    TColor GetSystemColor(TColor color) const override { return color == clBtnFace ? Face : color; }
    TColor GetStyleFontColor(TStyleFont) const override { return Text; }
};

void ChangeDesktopStyle()
{
    const UiTest::TStyleScope windows("Windows");
}

void ChangeDesktopPalette()
{
    const QPalette old = QApplication::palette();
    QPalette changed = old;
    changed.setColor(QPalette::Window, Qt::yellow);
    QApplication::setPalette(changed);
    UiTest::ProcessEvents();
    QApplication::setPalette(old);
}

} // namespace

// The desktop's style or palette changing is the switch of visual style:
// panels and the status bar take the style's face, panes its text colour;
// a style installed without such a change is not yet seen.
TEST_F(KvPanelTest, ADesktopStyleChangeRecoloursPanelsStatusBarAndPanes)
{
    struct TRestore {
        ~TRestore() { SetStyleServices(nullptr); }
    } restore;
    const struct {
        const char* Name;
        void (*Change)();
    } cases[] = {{"style", ChangeDesktopStyle}, {"palette", ChangeDesktopPalette}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* panel = Add<TKvPanel>(Form, {0, 0, 200, 40});
        auto* bar = Add<TKvStatusBar>(Form, {0, 0, 200, 19});
        auto* pane = Add<TKvStatusPane>(bar, {0, 0, 100, 19});
        UiTest::ShowForm(Form);
        const TColor before = panel->GetColor(), textBefore = pane->GetCurrentColor();
        SetStyleServices(std::make_unique<TFaceStyle>());
        UiTest::ProcessEvents();
        EXPECT_EQ(panel->GetColor(), before);
        EXPECT_EQ(pane->GetCurrentColor(), textBefore);
        c.Change();
        EXPECT_TRUE(UiTest::WaitUntil([&] { return panel->GetColor() == TFaceStyle::Face; }));
        EXPECT_EQ(bar->GetColor(), TFaceStyle::Face);
        EXPECT_EQ(pane->GetCurrentColor(), TFaceStyle::Text);
        SetStyleServices(nullptr);
        delete bar;
        delete panel;
    }
}

namespace {

// A panel that notes each time a resize asks how far in to repaint.
class TEdgePanel : public TKvPanel {
public:
    using TKvPanel::TKvPanel;
    mutable int Asked = 0;

protected:
    TPoint GetEdgeRepaintSize() const override
    {
        ++Asked;
        return TKvPanel::GetEdgeRepaintSize();
    }
};

} // namespace

// A move or resize repaints the whole panel when it repaints in full or
// shows a caption; otherwise only the strips along the old right and bottom
// edges that moved, each one repaint.
TEST_F(KvPanelTest, AResizeRepaintsTheWholePanelOrTheEdgesThatMoved)
{
    Form->SetClientSize(300, 200);
    const struct {
        const char* Name;
        bool FullRepaint;
        const char* Caption;
        TRect Bounds;
        int Asked;
        int64_t Requests;
    } cases[] = {
        {"in full, wider", true, "", {10, 10, 110, 50}, 0, 1},
        {"with a caption, wider", false, "Texto", {10, 10, 110, 50}, 0, 1},
        {"wider", false, "", {10, 10, 110, 50}, 1, 1},
        {"taller", false, "", {10, 10, 100, 60}, 1, 1},
        {"wider and taller", false, "", {10, 10, 110, 60}, 1, 2},
        {"moved", false, "", {20, 30, 100, 50}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* panel = new TEdgePanel(Form);
        panel->SetBounds(10, 10, 100, 50);
        panel->SetParent(Form);
        panel->SetFullRepaint(c.FullRepaint);
        panel->SetCaption(QString::fromLatin1(c.Caption));
        UiTest::ShowForm(Form);
        panel->Update();
        panel->Asked = 0;
        const int64_t before = panel->GetUpdateRequests();
        panel->SetBounds(c.Bounds.Left, c.Bounds.Top, c.Bounds.Right, c.Bounds.Bottom);
        EXPECT_EQ(panel->Asked, c.Asked);
        EXPECT_EQ(panel->GetUpdateRequests() - before, c.Requests);
        delete panel;
    }
}

// A panel that hears of a theme change reads the desktop's colour scheme
// again from the style in use.
TEST_F(KvPanelTest, AThemeChangeReadsTheDesktopSchemeAgain)
{
    TColorNameStyle style{QStringLiteral("Metallic")};
    const TLibraryExports exports = style.Exports();
    auto* panel = Add<TKvPanel>(Form, {0, 0, 100, 60});
    {
        const UiTest::TStyleServicesScope styles(&exports);
        panel->Perform(WM_THEMECHANGED);
        EXPECT_EQ(uint8_t(XPColorScheme), 2);
    }
    panel->Perform(WM_THEMECHANGED);
    EXPECT_EQ(uint8_t(XPColorScheme), 0);
}
