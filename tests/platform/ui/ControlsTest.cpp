/*
 * Drives the control layer of the UI toolkit through a real form and checks it by what comes out:
 * pixels in a grabbed image, messages recorded by probe controls, event counters and bounds. A
 * fixture gives the control tests an application with one form, and its helper puts probes on that
 * form or inside another control. Tests then show the form, send input or change properties, let
 * pending events run, and compare. The message logs grow from the moment a probe exists, so tests
 * clear them before a step whose messages they count. Hover time and mouse capture reach beyond
 * one control, so tests that change them put them back.
 */
#include "platform/ui/Controls.h"

#include "platform/ui/Forms.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/MessageWindows.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/ui/UiHarness.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>
#include <vector>

namespace {

// A windowless control that records what reaches it.
class TProbeGraphic : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;

    std::vector<uint32_t> Messages;
    TColor Fill = clRed;

protected:
    void Dispatch(TMessage& message) override
    {
        // Recorded before the base handles it, so messages sent during the handling stand after
        // the one that caused them.
        Messages.push_back(message.Msg);
        TGraphicControl::Dispatch(message);
    }
    void Paint() override
    {
        // Fill is read at each paint, so a test can change it after placing the control as long as
        // that comes before the showing.
        GetCanvas()->GetBrush()->SetColor(Fill);
        GetCanvas()->FillRect(GetClientRect());
    }
};

// A window that paints a frame and a diagonal through its canvas.
class TPaintedControl : public TCustomControl {
public:
    using TCustomControl::TCustomControl;

    int Paints = 0;
    TColor Face = clWhite;

protected:
    void Paint() override
    {
        // Tests compare this count before and after a step to tell a real repaint from pixels that
        // merely stayed or were drawn from outside.
        ++Paints;
        TCanvas& canvas = *GetCanvas();
        canvas.GetBrush()->SetColor(Face);
        canvas.FillRect(GetClientRect());
        canvas.GetPen()->SetColor(clBlue);
        canvas.MoveTo(0, 0);
        canvas.LineTo(GetClientWidth(), GetClientHeight());
        // FrameRect draws with the brush, not the pen, hence the second brush colour. It comes
        // last so that the frame covers the ends of the diagonal: the corner pixels are lime, not
        // blue.
        canvas.GetBrush()->SetColor(clLime);
        canvas.FrameRect(GetClientRect());
    }
};

// A window that records the messages it handles.
class TProbeWindow : public TCustomControl {
public:
    using TCustomControl::TCustomControl;

    // Copies made as the messages arrive. Result is therefore not yet what the handler leaves
    // there, and a pointer carried in a parameter must not be followed later.
    std::vector<TMessage> Messages;
    size_t Count(uint32_t msg) const
    {
        return static_cast<size_t>(std::count_if(Messages.begin(), Messages.end(),
                                                 [msg](const TMessage& m) { return m.Msg == msg; }));
    }
    // Searches from the newest backwards and gives null when there is none. The pointer leads into
    // the vector, so it holds only until the next message is recorded or the log is cleared.
    const TMessage* Last(uint32_t msg) const
    {
        for (auto it = Messages.rbegin(); it != Messages.rend(); ++it)
            if (it->Msg == msg)
                return &*it;
        return nullptr;
    }

protected:
    void Dispatch(TMessage& message) override
    {
        Messages.push_back(message);
        TCustomControl::Dispatch(message);
    }
};

struct TUiFixture : ::testing::Test {
    // Must stay declared before Form, whose initialiser already uses the application; members are
    // initialised in the order of declaration.
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();

    // A control of the form at the bounds, in the parent (the form by default).
    template <class T> T* Place(const TRect& bounds, TWinControl* parent = nullptr)
    {
        // The form is the owner even when another control is the parent; the parent decides the
        // coordinates and the stacking.
        auto* control = new T(Form);
        // Bounds come before the parent, so the control joins it already in place. Tests about the
        // messages of a bounds change create their probes by hand instead.
        control->SetBoundsRect(bounds);
        control->SetParent(parent ? parent : Form);
        return control;
    }
};

} // namespace

using ControlsTest = TUiFixture;

TEST_F(ControlsTest, GraphicControlIsPaintedAndHitByItsParent)
{
    Form->SetClientSize(200, 120);
    auto* graphic = Place<TProbeGraphic>(Bounds(20, 30, 40, 25));
    int clicks = 0;
    graphic->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, graphic);
        ++clicks;
    };
    int formClicks = 0;
    Form->OnClick = [&](TObject*) { ++formClicks; };
    UiTest::ShowForm(Form);

    const QImage shot = UiTest::Grab(Form);
    // The right and bottom edges are exclusive: 20 + 40 = 60 and 30 + 25 = 55, so (59, 54) is the
    // last red pixel and x = 60 already shows the form.
    EXPECT_EQ(UiTest::PixelColor(shot, 20, 30), clRed);
    EXPECT_EQ(UiTest::PixelColor(shot, 59, 54), clRed);
    EXPECT_EQ(UiTest::PixelColor(shot, 60, 54), ColorToRGB(clBtnFace));
    EXPECT_EQ(UiTest::PixelColor(shot, 19, 30), ColorToRGB(clBtnFace));

    // Points count from the corner of the control named. (5, 5) here is (25, 35) on the form, the
    // same spot clicked again below once the control is hidden.
    UiTest::Click(graphic, {5, 5});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(formClicks, 0);
    UiTest::Click(Form, {150, 100});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(formClicks, 1);
    // Enter and leave follow the mouse over the windowless control.
    const auto count = [&](uint32_t msg) {
        return std::count(graphic->Messages.begin(), graphic->Messages.end(), msg);
    };
    // The first click brought the mouse in and the second, at (150, 100), took it out, which makes
    // one notice of either kind.
    EXPECT_EQ(count(CM_MOUSEENTER), 1);
    EXPECT_EQ(count(CM_MOUSELEAVE), 1);
    // A hidden graphic control is not hit.
    graphic->Hide();
    UiTest::Click(Form, {25, 35});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(formClicks, 2);
    UiTest::SaveScreenshot(Form, QStringLiteral("graphic"));
}

TEST_F(ControlsTest, CustomControlPaintsThroughItsCanvas)
{
    Form->SetClientSize(160, 100);
    auto* painted = Place<TPaintedControl>(Bounds(10, 10, 50, 40));
    UiTest::ShowForm(Form);
    const QImage shot = UiTest::Grab(Form);
    UiTest::SaveScreenshot(Form, QStringLiteral("painted"));
    // A lower bound, because showing and grabbing may paint more than once.
    EXPECT_GE(painted->Paints, 1);
    // The control spans 10 to 59 across and 10 to 49 down, so these two are its opposite corners,
    // where the frame lies over the diagonal.
    EXPECT_EQ(UiTest::PixelColor(shot, 10, 10), clLime);
    EXPECT_EQ(UiTest::PixelColor(shot, 59, 49), clLime);
    // Client point (25, 20), the middle of 50 by 40 and so on the diagonal. The white probe below
    // is client (30, 10), well clear of the line, which passes x = 30 at y = 24.
    EXPECT_EQ(UiTest::PixelColor(shot, 35, 30), clBlue);
    EXPECT_EQ(UiTest::PixelColor(shot, 40, 20), clWhite);
    EXPECT_EQ(UiTest::PixelColor(shot, 70, 20), ColorToRGB(clBtnFace));
}

TEST_F(ControlsTest, DrawingOnTheCanvasBetweenPaintsShowsAtOnce)
{
    Form->SetClientSize(100, 60);
    auto* painted = Place<TPaintedControl>(Bounds(0, 0, 100, 60));
    UiTest::ShowForm(Form);
    // Taken after the form is shown, so the later checks measure only what the drawing and the
    // invalidation add.
    const int paints = painted->Paints;
    painted->GetCanvas()->GetBrush()->SetColor(clRed);
    painted->GetCanvas()->FillRect(Rect(60, 10, 70, 20));
    UiTest::ProcessEvents();
    EXPECT_EQ(UiTest::PixelColor(UiTest::Grab(Form), 65, 15), clRed);
    // The red came from the canvas directly: had Paint run again, it would have covered the square
    // with white.
    EXPECT_EQ(painted->Paints, paints);
    // Invalidating paints the control again, over the drawing.
    painted->Invalidate();
    // Makes the pending paint happen now, so the count can be read on the next line without
    // processing events.
    painted->Update();
    EXPECT_EQ(painted->Paints, paints + 1);
    // The diagonal passes x = 65 at y = 39, so (65, 15) shows the plain face.
    EXPECT_EQ(UiTest::PixelColor(UiTest::Grab(Form), 65, 15), clWhite);
}

TEST_F(ControlsTest, WhatAChildWindowHidesIsPaintedWhenItMovesOrHides)
{
    Form->SetClientSize(200, 120);
    auto* under = Place<TProbeGraphic>(Bounds(20, 30, 40, 25));
    under->Fill = clYellow;
    Place<TProbeGraphic>(Bounds(130, 30, 40, 25));
    // Covers x 0 to 109: all of the first graphic, which ends at 59, and nothing of the second,
    // which starts at 130. Being a window, it lies over the graphic controls the form paints.
    auto* cover = Place<TPaintedControl>(Bounds(0, 0, 110, 120));
    UiTest::ShowForm(Form);
    const TColor face = ColorToRGB(clBtnFace);
    struct TProbe {
        int X, Y;
        TColor Color;
    };
    const auto expect = [&](const char* when, std::initializer_list<TProbe> probes) {
        // Grabs anew on each call, so the probes see the form as it is at that stage.
        const QImage shot = UiTest::Grab(Form);
        for (const TProbe& p : probes)
            EXPECT_EQ(UiTest::PixelColor(shot, p.X, p.Y), p.Color) << when << " at " << p.X << ',' << p.Y;
    };
    expect("covered", {{25, 35, clWhite}, {130, 30, clRed}, {169, 54, clRed}, {129, 30, face}, {110, 5, face}});
    cover->Hide();
    UiTest::ProcessEvents();
    // The yellow control and the bare form at (5, 5) were both hidden by the cover; the form has
    // to paint them again.
    expect("hidden", {{25, 35, clYellow}, {5, 5, face}, {130, 30, clRed}, {199, 119, face}});
    cover->Show();
    // Now covers x 90 to 199, so the first graphic stays free and the second is hidden in turn.
    // Column 89 is the last one given back to the form.
    cover->SetLeft(90);
    UiTest::ProcessEvents();
    expect("moved", {{25, 35, clYellow}, {89, 5, face}, {95, 100, clWhite}, {150, 60, clWhite}});
}

TEST_F(ControlsTest, WindowsKeepTheirPixelsFromWhatPaintsUnderThem)
{
    Form->SetClientSize(200, 120);
    auto* panel = Place<TPaintedControl>(Bounds(0, 0, 200, 120));
    auto* child = Place<TPaintedControl>(Bounds(20, 20, 60, 40), panel);
    // Overlaps the child at x 60 to 79 and y 40 to 59. Created later, it lies on top, and the
    // probe at (70, 50) tells who owns the overlap.
    auto* above = Place<TPaintedControl>(Bounds(60, 40, 60, 40), panel);
    above->Face = clAqua;
    UiTest::ShowForm(Form);
    const auto expect = [&](const char* when, std::initializer_list<std::pair<TPoint, TColor>> probes) {
        const QImage shot = UiTest::Grab(Form);
        for (const auto& [at, color] : probes)
            EXPECT_EQ(UiTest::PixelColor(shot, at.X, at.Y), color) << when << " at " << at.X << ',' << at.Y;
    };
    // Drawing between paints on a window stays under the windows over it.
    panel->GetCanvas()->GetBrush()->SetColor(clRed);
    // Fills the whole client area, including the part under both children, so any leak would turn
    // their pixels red.
    panel->GetCanvas()->FillRect(panel->GetClientRect());
    child->GetCanvas()->GetBrush()->SetColor(clYellow);
    // Reaches into the overlap as well, where the aqua of the window above has to survive.
    child->GetCanvas()->FillRect(child->GetClientRect());
    UiTest::ProcessEvents();
    expect("drawn", {{{150, 100}, clRed}, {{30, 30}, clYellow}, {{70, 50}, clAqua}, {{100, 70}, clAqua}});
    // A parent painting again leaves its children's pixels alone.
    const int childPaints = child->Paints;
    const int abovePaints = above->Paints;
    panel->Invalidate();
    panel->Update();
    UiTest::ProcessEvents();
    EXPECT_EQ(child->Paints, childPaints);
    EXPECT_EQ(above->Paints, abovePaints);
    // The child is still yellow, a colour its own Paint never uses, which shows its pixels were
    // kept and not painted again. The panel has lost its red.
    expect("parent painted", {{{150, 100}, clWhite}, {{30, 30}, clYellow}, {{70, 50}, clAqua}});
    // Restacking hands the overlap to the window now on top.
    child->BringToFront();
    UiTest::ProcessEvents();
    // (30, 30) has gone from yellow to white: coming to the front made the child paint itself, not
    // just the overlap it gained.
    expect("child on top", {{{30, 30}, clWhite}, {{70, 50}, clWhite}, {{100, 70}, clAqua}});
    child->SendToBack();
    UiTest::ProcessEvents();
    expect("child below", {{{30, 30}, clWhite}, {{70, 50}, clAqua}, {{100, 70}, clAqua}});
}

TEST_F(ControlsTest, AFreedWindowLeavesItsParentsTabOrder)
{
    auto* panel = Place<TProbeWindow>(Bounds(0, 0, 200, 100));
    auto* first = Place<TProbeWindow>(Bounds(0, 0, 50, 20), panel);
    auto* second = Place<TProbeWindow>(Bounds(0, 30, 50, 20), panel);
    // Deleted directly while it still has both an owner and a parent, so its destruction has to
    // take it out of the parent's lists.
    delete first;
    std::vector<TWinControl*> order;
    panel->GetTabOrderList(order);
    // Compares the entire list, so a leftover pointer is reported here before showing the form
    // could follow it.
    EXPECT_EQ(order, std::vector<TWinControl*>{second});
    // Showing walks the tab list: nothing freed is visited.
    Form->Show();
    UiTest::ProcessEvents();
    EXPECT_TRUE(second->Showing());
}

TEST_F(ControlsTest, AlignStacksTopBottomLeftRightThenClient)
{
    Form->SetClientSize(300, 200);
    auto add = [&](TAlign align, int32_t left, int32_t top, int32_t width, int32_t height) {
        auto* c = Place<TProbeWindow>(Bounds(left, top, width, height));
        c->SetAlign(align);
        return c;
    };
    // Created out of order: the position decides the stacking.
    auto* top2 = add(alTop, 0, 50, 10, 30);
    auto* top1 = add(alTop, 0, 0, 10, 20);
    auto* bottom = add(alBottom, 0, 0, 10, 25);
    auto* client = add(alClient, 0, 0, 10, 10);
    auto* left = add(alLeft, 0, 0, 40, 10);
    auto* right = add(alRight, 0, 0, 50, 10);
    auto* anchored = add(alNone, 250, 150, 30, 20);
    // Set while the client area is 300 by 200, which fixes the distances to keep: 300 - 280 = 20
    // on the right and 200 - 170 = 30 at the bottom.
    anchored->SetAnchors({akRight, akBottom});
    auto* stretched = add(alNone, 10, 160, 280, 10);
    // Holds 10 on the left and 300 - 290 = 10 on the right, so its width must give way when the
    // form widens.
    stretched->SetAnchors({akLeft, akRight, akTop});
    struct TCase {
        TControl* Control;
        TRect Bounds;
    };
    // The tops take 20 + 30 = 50 and the bottom takes 25, which leaves 200 - 75 = 125 in height
    // for the sides. They take 40 and 50 of the width, leaving 300 - 90 = 210 for the client.
    // Controls with alNone take no room.
    const std::vector<TCase> cases{
        {top1, Bounds(0, 0, 300, 20)},        {top2, Bounds(0, 20, 300, 30)},
        {bottom, Bounds(0, 175, 300, 25)},    {left, Bounds(0, 50, 40, 125)},
        {right, Bounds(250, 50, 50, 125)},    {client, Bounds(40, 50, 210, 125)},
        {anchored, Bounds(250, 150, 30, 20)}, {stretched, Bounds(10, 160, 280, 10)}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Bounds.Left);
        EXPECT_EQ(c.Control->GetBoundsRect(), c.Bounds);
    }
    // The form grows: the aligned controls follow, the anchored keep their
    // distance to the right and bottom edges, the stretched one widens.
    Form->SetClientSize(400, 260);
    // The bottom strip starts at 260 - 25 = 235, the sides grow to 235 - 50 = 185, and the client
    // widens to 400 - 90 = 310.
    EXPECT_EQ(bottom->GetBoundsRect(), Bounds(0, 235, 400, 25));
    EXPECT_EQ(right->GetBoundsRect(), Bounds(350, 50, 50, 185));
    EXPECT_EQ(client->GetBoundsRect(), Bounds(40, 50, 310, 185));
    EXPECT_EQ(anchored->GetBoundsRect(), Bounds(350, 210, 30, 20));
    // 400 - 10 - 10 = 380 wide. The top stays at 160 because it is anchored there and not at the
    // bottom.
    EXPECT_EQ(stretched->GetBoundsRect(), Bounds(10, 160, 380, 10));
    // Hiding an aligned control gives its room to the others.
    top2->Hide();
    // Without the 30 of the hidden strip the sides start at 20 and reach down to 235, so they are
    // 215 high.
    EXPECT_EQ(left->GetBoundsRect(), Bounds(0, 20, 40, 215));
}

TEST_F(ControlsTest, BoundsChangesSendPositionAndSizeMessages)
{
    auto* probe = new TProbeWindow(Form);
    probe->SetParent(Form);
    int resizes = 0;
    probe->OnResize = [&](TObject*) { ++resizes; };
    // No events are processed in this test: the messages have to come during the call itself.
    probe->SetBounds(5, 6, 70, 30);
    ASSERT_NE(probe->Last(WM_WINDOWPOSCHANGED), nullptr);
    EXPECT_EQ(LParamToPoint(probe->Last(WM_MOVE)->LParam), (TPoint{5, 6}));
    EXPECT_EQ(LParamToPoint(probe->Last(WM_SIZE)->LParam), (TPoint{70, 30}));
    EXPECT_EQ(resizes, 1);
    probe->Messages.clear();
    probe->SetLeft(9);
    EXPECT_EQ(probe->Count(WM_MOVE), 1u);
    // Moving alone must not report a size.
    EXPECT_EQ(probe->Count(WM_SIZE), 0u);
    // These are the bounds it already has, so nothing is sent and the count stays at the one from
    // SetLeft.
    probe->SetBounds(9, 6, 70, 30);
    EXPECT_EQ(probe->Count(WM_WINDOWPOSCHANGED), 1u);
    probe->SetWidth(-5);
    // A negative width becomes zero.
    EXPECT_EQ(probe->GetWidth(), 0);
}

TEST_F(ControlsTest, ChangesNotifyTheControlAndTheChildren)
{
    auto* probe = new TProbeWindow(Form);
    probe->SetParent(Form);
    auto* child = new TProbeGraphic(Form);
    child->SetParent(probe);
    // Parent colour and font are taken on arrival.
    EXPECT_EQ(probe->GetColor(), clBtnFace);
    EXPECT_EQ(child->GetColor(), clBtnFace);
    // Joining the parent has already brought notices; they must not count below.
    probe->Messages.clear();
    Form->SetColor(clYellow);
    EXPECT_EQ(probe->GetColor(), clYellow);
    EXPECT_EQ(child->GetColor(), clYellow);
    // One notice from the parent and one colour change follow from a single SetColor on the form.
    EXPECT_EQ(probe->Count(CM_PARENTCOLORCHANGED), 1u);
    EXPECT_EQ(probe->Count(CM_COLORCHANGED), 1u);
    // A colour of its own ends following.
    probe->SetColor(clAqua);
    EXPECT_FALSE(probe->GetParentColor());
    Form->SetColor(clRed);
    EXPECT_EQ(probe->GetColor(), clAqua);
    // The child follows its direct parent, so it takes the aqua and not the red of the form.
    EXPECT_EQ(child->GetColor(), clAqua);

    Form->GetFont()->SetSize(12);
    EXPECT_EQ(probe->GetFont()->GetSize(), 12);
    EXPECT_EQ(child->GetFont()->GetSize(), 12);
    EXPECT_TRUE(probe->GetParentFont());
    // Changing the control's own font object ends the following just as SetColor does, although
    // the font was never replaced.
    probe->GetFont()->SetStyle({fsBold});
    EXPECT_FALSE(probe->GetParentFont());
    Form->GetFont()->SetSize(9);
    // It keeps the size it had when it stopped following, not the 9 of the form.
    EXPECT_EQ(probe->GetFont()->GetSize(), 12);

    probe->Messages.clear();
    probe->SetCaption(QStringLiteral("Texto"));
    // Repeated on purpose: an unchanged caption must not send a second CM_TEXTCHANGED, as the
    // count of one below checks.
    probe->SetCaption(QStringLiteral("Texto"));
    probe->SetEnabled(false);
    probe->SetVisible(false);
    probe->SetCursor(crHourGlass);
    for (uint32_t msg : {CM_TEXTCHANGED, CM_ENABLEDCHANGED, CM_VISIBLECHANGED, CM_CURSORCHANGED}) {
        SCOPED_TRACE(msg);
        EXPECT_EQ(probe->Count(msg), 1u);
    }
}

TEST_F(ControlsTest, AParentColourNoticeGivesTheColourItCarries)
{
    // A notice with a colour (first parameter 1) gives that colour, one
    // without gives the parent's Color; a control with its own colour keeps it.
    struct Case {
        const char* Name;
        // Goes into the first parameter of the notice; Carried goes into the second and is lime in
        // each case, even where it has to be ignored.
        uintptr_t Supplied;
        TColor Carried;
        bool OwnColour;
        TColor Expected;
    };
    const Case cases[] = {
        {"colour carried", 1, clLime, false, clLime},
        {"plain notice", 0, clLime, false, clYellow},
        {"own colour", 1, clLime, true, clAqua},
    };
    for (const Case& c : cases) {
        // New windows for each case, since a colour set in one would remain for the next.
        auto* parent = new TProbeWindow(Form);
        parent->SetParent(Form);
        parent->SetColor(clYellow);
        auto* child = new TProbeWindow(Form);
        child->SetParent(parent);
        auto* grandchild = new TProbeGraphic(Form);
        grandchild->SetParent(child);
        if (c.OwnColour)
            child->SetColor(clAqua);
        TMessage notice{CM_PARENTCOLORCHANGED, c.Supplied, c.Carried, 0};
        // Goes to the children while the parent itself stays yellow. Lime can therefore only come
        // from the notice, and yellow only from asking the parent.
        parent->Broadcast(notice);
        EXPECT_EQ(child->GetColor(), c.Expected) << c.Name;
        // A graphic control two levels down has to end up with the child's colour, whether that
        // was carried, inherited or its own.
        EXPECT_EQ(grandchild->GetColor(), c.Expected) << c.Name;
        EXPECT_EQ(child->GetParentColor(), !c.OwnColour) << c.Name;
    }
}

// The desktop's palette changing reaches every window as the platform's
// system-colour change: hidden windows and top-level windows hear it from
// the platform, windowed children from their parent, and all repaint.
TEST_F(ControlsTest, APaletteChangeOfTheDesktopReachesEveryWindowOnce)
{
    Form->SetBounds(10, 10, 200, 120);
    auto* outer = Place<TProbeWindow>(Rect(0, 0, 150, 100));
    // Rect takes edges where Bounds takes a position and a size, so this one is 55 by 35.
    auto* inner = Place<TPaintedControl>(Rect(5, 5, 60, 40), outer);
    auto* unparented = new TProbeWindow(Form);
    // Creates the window at once, so that there is one to hear the change; nothing else here would
    // call for it.
    unparented->HandleNeeded();
    Form->Show();
    UiTest::ProcessEvents();
    int hiddenHeard = 0;
    const TMessageWindowHandle hidden = AllocateHWnd([&](TMessage& m) { hiddenHeard += m.Msg == WM_SYSCOLORCHANGE; });
    // Counted after the first showing has settled, so a later paint can be put down to the
    // palette.
    const int paintsBefore = inner->Paints;
    const TColor face = ColorToRGB(clBtnFace);
    {
        // The change is made here and taken back at the end of the block, so the counts of one
        // have to be read inside it.
        UiTest::TPaletteChange change;
        EXPECT_EQ(hiddenHeard, 1);
        EXPECT_EQ(outer->Count(WM_SYSCOLORCHANGE), 1u);
        // A window without a parent is a top-level window of its own.
        EXPECT_EQ(unparented->Count(WM_SYSCOLORCHANGE), 1u);
        // Carries out the repaint the change asked for; without one pending, the count would stay
        // where it was.
        inner->Update();
        EXPECT_GT(inner->Paints, paintsBefore);
    }
    // Putting the old palette back is a change too, hence the second notice.
    EXPECT_EQ(outer->Count(WM_SYSCOLORCHANGE), 2u);
    // The system colours are a fixed table: the desktop does not change them.
    EXPECT_EQ(ColorToRGB(clBtnFace), face);
    DeallocateHWnd(hidden);
}

// The leave notice comes once per request, for the part it was asked for.
TEST_F(ControlsTest, ALeaveNoticeComesOncePerRequestForThePartAskedFor)
{
    Form->SetBounds(10, 10, 200, 120);
    auto* probe = Place<TProbeWindow>(Rect(10, 10, 110, 90));
    Form->Show();
    UiTest::ProcessEvents();
    auto leave = [&] {
        // Handed straight to the widget and handled before the call returns, so the counts can be
        // read without processing events.
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(probe->Widget(), &event);
    };
    leave();
    EXPECT_EQ(probe->Count(WM_MOUSELEAVE), 0u);
    EXPECT_TRUE(TrackMouseEvent(probe, TME_LEAVE));
    leave();
    // The first leave used up the request, so this one finds none and stays silent.
    leave();
    EXPECT_EQ(probe->Count(WM_MOUSELEAVE), 1u);
    EXPECT_EQ(probe->Count(WM_NCMOUSELEAVE), 0u);
    // Moving into the client area leaves the frame, not the client area.
    EXPECT_TRUE(TrackMouseEvent(probe, TME_LEAVE | TME_NONCLIENT));
    // Both requests now wait side by side, and each has to be answered by its own event.
    EXPECT_TRUE(TrackMouseEvent(probe, TME_LEAVE));
    // Entering the client area answers the frame request alone. The client request is still open
    // until the leave below, which raises its count to two.
    UiTest::MouseMove(probe, {20, 20});
    EXPECT_EQ(probe->Count(WM_NCMOUSELEAVE), 1u);
    EXPECT_EQ(probe->Count(WM_MOUSELEAVE), 1u);
    leave();
    EXPECT_EQ(probe->Count(WM_MOUSELEAVE), 2u);
    EXPECT_EQ(probe->Count(WM_NCMOUSELEAVE), 1u);
}

// A hover notice comes once per request, where the mouse came to rest.
TEST_F(ControlsTest, AHoverNoticeComesOnceWhereTheMouseRested)
{
    struct TRestoreHoverTime {
        // The hover time is shared, and as a destructor this also runs when an ASSERT ends the
        // test early.
        ~TRestoreHoverTime() { SetMouseHoverTime(400); }
    } restore;
    Form->SetBounds(10, 10, 200, 120);
    auto* probe = Place<TProbeWindow>(Rect(10, 10, 110, 90));
    Form->Show();
    UiTest::ProcessEvents();
    // So long that no notice can come by itself while the test checks that a wait is under way.
    SetMouseHoverTime(3600 * 1000);
    UiTest::MouseMove(probe, {20, 20});
    ASSERT_TRUE(TrackMouseEvent(probe, TME_HOVER));
    EXPECT_TRUE(HoverTracked(probe));
    // Leaving the client area ends the wait.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(probe->Widget(), &leave);
    EXPECT_FALSE(HoverTracked(probe));
    // Moving on starts it again, for the hover time of the moment: the
    // notice that would have come in an hour comes at once.
    ASSERT_TRUE(TrackMouseEvent(probe, TME_HOVER));
    // Set after the request and before the move, so the notice arrives quickly only if the move
    // restarts the wait with the new time.
    SetMouseHoverTime(0);
    UiTest::MouseMove(probe, {40, 30});
    ASSERT_TRUE(UiTest::WaitUntil([&] { return probe->Count(WM_MOUSEHOVER) == 1; }));
    // The place of the last move, not (20, 20), where the mouse was when the wait was asked for.
    EXPECT_EQ(LParamToPoint(probe->Last(WM_MOUSEHOVER)->LParam), TPoint(40, 30));
    EXPECT_FALSE(HoverTracked(probe));
    // The leave above ended a hover request; as no leave notice had been asked for, none was sent.
    EXPECT_EQ(probe->Count(WM_MOUSELEAVE), 0u);
    // Hovering over the frame is not offered, and the request says so by failing.
    EXPECT_FALSE(TrackMouseEvent(probe, TME_HOVER | TME_NONCLIENT));
}

// Posted messages of a range are taken out of the queue, for one window or
// for all; the rest arrive in the order they were posted.
TEST_F(ControlsTest, PostedMessagesOfARangeAreDiscarded)
{
    // The messages this test posts, among all a window hears.
    static constexpr auto ours = [](uint32_t msg) {
        // The upper end is exclusive: WM_USER + 15 is the last one taken. The lambda is static so
        // that the local class below can use it, which it could not do with an automatic variable.
        return msg == WM_CHAR || msg == WM_SYSCHAR || (msg >= WM_USER && msg < WM_USER + 16);
    };
    std::vector<std::pair<char, uint32_t>> heard;
    class TPostProbe : public TCustomControl {
    public:
        TPostProbe(TComponent* owner, char name, std::vector<std::pair<char, uint32_t>>& heard)
            : TCustomControl(owner), FName(name), FHeard(heard)
        {
        }

    protected:
        void WndProc(TMessage& message) override
        {
            // All probes and the hidden window write to one list, so it shows the order across
            // windows and not just within each.
            if (ours(message.Msg))
                FHeard.emplace_back(FName, message.Msg);
            TCustomControl::WndProc(message);
        }

    private:
        char FName;
        std::vector<std::pair<char, uint32_t>>& FHeard;
    };
    auto* a = new TPostProbe(Form, 'a', heard);
    auto* b = new TPostProbe(Form, 'b', heard);
    for (auto* probe : {a, b})
        probe->SetParent(Form);
    const TMessageWindowHandle hidden = AllocateHWnd([&](TMessage& m) {
        if (ours(m.Msg))
            heard.emplace_back('h', m.Msg);
    });
    PostMessage(a, WM_USER + 1);
    PostMessage(a, WM_CHAR, 'x');
    PostMessage(hidden, WM_CHAR, 'y');
    PostMessage(b, WM_CHAR, 'z');
    PostMessage(a, WM_SYSCHAR, 'q');
    PostMessage(hidden, WM_USER + 2);
    PostMessage(b, WM_USER + 3);
    PostMessage(a, WM_USER + 4);
    // Nothing is delivered before events are processed, so all eight messages are still queued.
    // This takes the 'z' of b and the next line the 'x' and 'q' of a, as both ends of a range
    // count. The third call finds nothing: WM_USER + 2 was posted to the hidden window, not to a.
    // Five remain.
    DiscardPostedMessages(WM_CHAR, WM_CHAR, b);
    DiscardPostedMessages(WM_CHAR, WM_SYSCHAR, a);
    DiscardPostedMessages(WM_USER + 2, WM_USER + 2, a);
    UiTest::ProcessEvents();
    const std::vector<std::pair<char, uint32_t>> expected = {
        {'a', WM_USER + 1}, {'h', WM_CHAR}, {'h', WM_USER + 2}, {'b', WM_USER + 3}, {'a', WM_USER + 4}};
    EXPECT_EQ(heard, expected);
    // Without a window the range goes for every window, hidden ones too.
    heard.clear();
    PostMessage(hidden, WM_CHAR, 'y');
    PostMessage(a, WM_CHAR, 'x');
    PostMessage(b, WM_USER + 1);
    // Takes the characters of both the hidden window and a; the message to b lies outside the
    // range and stays.
    DiscardPostedMessages(WM_CHAR, WM_CHAR);
    UiTest::ProcessEvents();
    EXPECT_EQ(heard, (std::vector<std::pair<char, uint32_t>>{{'b', WM_USER + 1}}));
    DeallocateHWnd(hidden);
}

TEST_F(ControlsTest, CaptureKeepsTheMouseUntilReleasedOrLost)
{
    Form->SetClientSize(200, 100);
    auto* probe = Place<TProbeGraphic>(Bounds(10, 10, 40, 40));
    int clicks = 0;
    probe->OnClick = [&](TObject*) { ++clicks; };
    std::vector<TPoint> moves;
    probe->OnMouseMove = [&](TObject*, TShiftState, int32_t x, int32_t y) { moves.push_back({x, y}); };
    UiTest::ShowForm(Form);

    // Pressed inside, moved and released outside: the control hears it all
    // (in its own coordinates), gives the capture back and is not clicked.
    UiTest::MouseDown(probe, {5, 5});
    EXPECT_TRUE(probe->GetMouseCapture());
    UiTest::MouseMove(Form, {150, 80});
    // The form point less the control's corner: 150 - 10 = 140 and 80 - 10 = 70, well outside its
    // 40 by 40.
    EXPECT_EQ(moves.back(), (TPoint{140, 70}));
    UiTest::MouseUp(Form, {150, 80});
    EXPECT_FALSE(probe->GetMouseCapture());
    EXPECT_EQ(clicks, 0);
    // Giving the capture back on release is announced as well, once.
    EXPECT_EQ(std::count(probe->Messages.begin(), probe->Messages.end(), WM_CAPTURECHANGED), 1);

    // Lost while pressed: another window becomes active.
    probe->Messages.clear();
    UiTest::MouseDown(probe, {5, 5});
    auto* other = App.App().CreateForm<TForm>();
    // Showing a second form takes the activation away while the button is still down.
    UiTest::ShowForm(other);
    EXPECT_FALSE(probe->GetMouseCapture());
    EXPECT_EQ(GetCaptureControl(), nullptr);
    const auto& m = probe->Messages;
    const auto cancel = std::find(m.begin(), m.end(), CM_CANCELMODE);
    ASSERT_NE(cancel, m.end());
    // Searches from the cancel notice onwards, which proves the order: first the cancel, then the
    // loss of the capture.
    EXPECT_NE(std::find(cancel, m.end(), WM_CAPTURECHANGED), m.end());
    UiTest::MouseUp(probe, {5, 5});
    EXPECT_EQ(clicks, 1); // the release still lands on it as a plain click

    // Taken by another control: the loser hears it.
    probe->Messages.clear();
    SetCaptureControl(probe);
    SetCaptureControl(Form);
    EXPECT_EQ(std::count(probe->Messages.begin(), probe->Messages.end(), WM_CAPTURECHANGED), 1);
    // The form still holds the capture from the line above; it is given back before the fixture
    // goes away.
    ReleaseCapture();
}

TEST_F(ControlsTest, WindowTimersSendWmTimer)
{
    auto* probe = new TProbeWindow(Form);
    probe->SetParent(Form);
    probe->SetTimer(7, 5);
    EXPECT_TRUE(UiTest::WaitUntil([&] { return probe->Count(WM_TIMER) >= 2; }));
    // The first parameter carries the number given to SetTimer.
    EXPECT_EQ(probe->Last(WM_TIMER)->WParam, 7u);
    probe->KillTimer(7);
    const size_t ticks = probe->Count(WM_TIMER);
    // The condition never holds, so this just keeps events running, giving a timer that is still
    // alive the chance to tick again.
    UiTest::WaitUntil([] { return false; }, 40);
    EXPECT_EQ(probe->Count(WM_TIMER), ticks);
}

namespace {

// A window with a 3-pixel border of its own: red, a caption strip at the top.
class TFramedControl : public TProbeWindow {
public:
    using TProbeWindow::TProbeWindow;

protected:
    void Dispatch(TMessage& message) override
    {
        switch (message.Msg) {
        case WM_NCCALCSIZE: {
            // The rectangle is edited in place through the pointer: taking 3 off each side turns
            // 60 by 40 into a client area of 54 by 34.
            TRect& r = *ParamToPointer<TRect>(message.LParam);
            InflateRect(r, -3, -3);
            // This case returns without the base class, which would otherwise do the recording, so
            // the message is added by hand. The same goes for painting the frame.
            Messages.push_back(message);
            return;
        }
        case WM_NCPAINT: {
            TCanvas& canvas = *ParamToPointer<TCanvas>(message.WParam);
            canvas.GetBrush()->SetColor(clRed);
            // Spans the whole window from its outer corner. The client area inside the border
            // belongs to Paint and to the child controls.
            canvas.FillRect(Rect(0, 0, GetWidth(), GetHeight()));
            Messages.push_back(message);
            return;
        }
        case WM_NCHITTEST: {
            const TPoint p = ScreenToClient(LParamToPoint(message.LParam));
            TProbeWindow::Dispatch(message);
            // The base decides first, and only a hit on the border above the client area is turned
            // into a caption. The other three sides remain HTBORDER.
            if (message.Result == HTBORDER && p.Y < 0)
                message.Result = HTCAPTION;
            return;
        }
        default:
            TProbeWindow::Dispatch(message);
        }
    }
    void Paint() override
    {
        GetCanvas()->GetBrush()->SetColor(clWhite);
        GetCanvas()->FillRect(GetClientRect());
    }
};

} // namespace

TEST_F(ControlsTest, NonClientBorderIsReservedPaintedAndHitTested)
{
    Form->SetClientSize(120, 80);
    auto* framed = Place<TFramedControl>(Bounds(10, 10, 60, 40));
    Place<TProbeGraphic>(Bounds(0, 0, 5, 5), framed)->Fill = clBlue;
    UiTest::ShowForm(Form);
    // The client area starts at (0, 0) in its own coordinates; on the form its corner lies at 10 +
    // 3 = 13.
    EXPECT_EQ(framed->GetClientRect(), Rect(0, 0, 54, 34));
    EXPECT_EQ(framed->ClientToScreen({0, 0}), Form->ClientToScreen({13, 13}));
    const QImage shot = UiTest::Grab(Form);
    UiTest::SaveScreenshot(Form, QStringLiteral("framed"));
    EXPECT_EQ(UiTest::PixelColor(shot, 10, 10), clRed);
    EXPECT_EQ(UiTest::PixelColor(shot, 12, 30), clRed);
    EXPECT_EQ(UiTest::PixelColor(shot, 13, 13), clBlue);
    // The blue child covers 13 to 17, as its corner counts from the client area, so (18, 18) is
    // the first diagonal point past it.
    EXPECT_EQ(UiTest::PixelColor(shot, 18, 18), clWhite);
    // The client area ends at 13 + 54 - 1 = 66 across and 13 + 34 - 1 = 46 down; column 67 is
    // border again.
    EXPECT_EQ(UiTest::PixelColor(shot, 66, 46), clWhite);
    EXPECT_EQ(UiTest::PixelColor(shot, 67, 46), clRed);

    framed->Messages.clear();
    // Two pixels above the client area, inside the top strip, which runs from -3 to -1.
    UiTest::MouseDown(framed, {20, -2});
    UiTest::MouseUp(framed, {20, -2});
    ASSERT_NE(framed->Last(WM_NCLBUTTONDOWN), nullptr);
    EXPECT_EQ(framed->Last(WM_NCLBUTTONDOWN)->WParam, uintptr_t(HTCAPTION));
    // Messages of the frame carry screen coordinates, while the client press checked at the end
    // carries client ones.
    EXPECT_EQ(LParamToPoint(framed->Last(WM_NCLBUTTONDOWN)->LParam), framed->ClientToScreen({20, -2}));
    EXPECT_EQ(framed->Last(WM_LBUTTONDOWN), nullptr);
    UiTest::Click(framed, {20, 10});
    EXPECT_EQ(LParamToPoint(framed->Last(WM_LBUTTONDOWN)->LParam), (TPoint{20, 10}));
}

TEST_F(ControlsTest, DoubleClicksAndTheWheel)
{
    auto* probe = Place<TProbeWindow>(Bounds(0, 0, 50, 50));
    int clicks = 0, doubleClicks = 0;
    probe->OnClick = [&](TObject*) { ++clicks; };
    probe->OnDblClick = [&](TObject*) { ++doubleClicks; };
    UiTest::ShowForm(Form);
    UiTest::DoubleClick(probe, {10, 10});
    // The second press arrives as a double click and adds no click of its own.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(doubleClicks, 1);
    // Without double clicks the second press is a press.
    probe->SetControlStyle(probe->GetControlStyle() - TControlStyle{csDoubleClicks});
    UiTest::DoubleClick(probe, {10, 10});
    // Both presses now count as clicks: 1 + 2 = 3.
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(doubleClicks, 1);

    // A turn the control leaves unhandled reaches its parent.
    int formTurns = 0;
    Form->OnMouseWheel = [&](TObject*, TShiftState, int32_t delta, TPoint, bool& handled) {
        formTurns += delta;
        // Marks the turn as dealt with, so it goes no further up.
        handled = true;
    };
    UiTest::Wheel(probe, {10, 10}, -120);
    EXPECT_EQ(formTurns, -120);
    probe->OnMouseWheel = [](TObject*, TShiftState, int32_t, TPoint, bool& handled) { handled = true; };
    UiTest::Wheel(probe, {10, 10}, 120);
    // Unchanged, since the control's own handler took this turn; otherwise the sum would be back
    // at 0.
    EXPECT_EQ(formTurns, -120);
    // The turn sits in the high word and is signed: without the cast, -120 would read as 65416.
    EXPECT_EQ(static_cast<int16_t>(HiWord(probe->Last(WM_MOUSEWHEEL)->WParam)), 120);
}

TEST(Hotkeys, CaptionsMarkTheirAccelerator)
{
    struct TCase {
        QString Caption;
        QChar Hotkey;
        QString Stripped;
    };
    // A doubled mark stands for a plain one and gives no accelerator, even right before a real
    // mark. A mark at the very end is dropped. The accelerator keeps the case it has in the
    // caption.
    const std::vector<TCase> cases{{QStringLiteral("&Sair (Esc)"), u'S', QStringLiteral("Sair (Esc)")},
                                   {QStringLiteral("Cancela&r"), u'r', QStringLiteral("Cancelar")},
                                   {QStringLiteral("A && B"), QChar(), QStringLiteral("A & B")},
                                   {QStringLiteral("P && &Q"), u'Q', QStringLiteral("P & Q")},
                                   {QStringLiteral("fim&"), QChar(), QStringLiteral("fim")},
                                   {QString(), QChar(), QString()}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Caption.toStdString());
        EXPECT_EQ(GetHotkey(c.Caption), c.Hotkey);
        EXPECT_EQ(StripHotkey(c.Caption), c.Stripped);
    }
    // The comparison ignores case: the caption has a capital S. The letter must be the marked one,
    // so 'a' fails although the word contains it.
    EXPECT_TRUE(IsAccel(u's', QStringLiteral("&Sair")));
    EXPECT_FALSE(IsAccel(u'a', QStringLiteral("&Sair")));
    EXPECT_FALSE(IsAccel(u'a', QStringLiteral("Sair")));
}

// Ctl3D passes down to every window that follows its parent, at once and
// when it joins the parent; a window with its own Ctl3D keeps it and stops
// following until ParentCtl3D is set again.
TEST_F(ControlsTest, Ctl3DFollowsTheParentWhileParentCtl3DHolds)
{
    auto* parent = new TProbeWindow(Form);
    parent->SetParent(Form);
    auto* child = new TProbeWindow(Form);
    child->SetParent(parent);
    auto* own = new TProbeWindow(Form);
    own->SetParent(parent);
    // The value is the one it already follows, as the child shows. Setting it, not changing it, is
    // what ends the following.
    own->SetCtl3D(true);
    EXPECT_TRUE(child->GetCtl3D());
    EXPECT_FALSE(own->GetParentCtl3D());

    parent->SetCtl3D(false);
    EXPECT_FALSE(child->GetCtl3D());
    EXPECT_TRUE(child->GetParentCtl3D());
    EXPECT_TRUE(own->GetCtl3D());

    auto* late = new TProbeWindow(Form);
    late->SetParent(parent);
    // Takes the parent's false on joining, without any further change at the parent.
    EXPECT_FALSE(late->GetCtl3D());

    own->SetParentCtl3D(true);
    // Following again takes the parent's present value at once, without waiting for its next
    // change.
    EXPECT_FALSE(own->GetCtl3D());
}
