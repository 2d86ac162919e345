// What a control tells of the wheel turned each way, of a context-menu
// request, of the drags and dock drags a press starts by itself, of the
// limits its size keeps to and of touch gestures.

#include "platform/ui/Controls.h"
#include "platform/ui/DockTree.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Gestures.h"
#include "platform/ui/Menus.h"
#include "platform/ui/SizeConstraints.h"
#include "tests/support/ui/UiHarness.h"

#include <QApplication>
#include <QGestureEvent>
#include <QWidget>

#include <gtest/gtest.h>
#include <vector>

namespace {

// App is declared before Form because members are initialised in that order and Form is created
// through App. SetUp puts the panel in the form and shows it, so each test body starts with a live
// window. Heard logs the handlers' calls in order.
struct ControlEvents : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();
    TPanel* Panel = nullptr;
    std::vector<QString> Heard;

    void SetUp() override
    {
        Form->SetClientSize(400, 200);
        Panel = new TPanel(Form);
        Panel->SetBounds(10, 20, 100, 100);
        Panel->SetParent(Form);
        UiTest::ShowForm(Form);
    }
};

} // namespace

TEST_F(ControlEvents, AWheelTurnLeftUnhandledGoesDownOrUp)
{
    bool handleWheel = false;
    // Captures handleWheel by reference, so each case decides whether the turn counts as handled
    // without binding the handler again.
    Panel->OnMouseWheel = [&](TObject*, TShiftState, int32_t, TPoint, bool& handled) { handled = handleWheel; };
    Panel->OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool& handled) {
        Heard.push_back(QStringLiteral("down"));
        handled = true;
    };
    Panel->OnMouseWheelUp = [&](TObject*, TShiftState, TPoint, bool&) { Heard.push_back(QStringLiteral("up")); };
    struct Case {
        int Delta;
        bool WheelHandles;
        std::vector<QString> Heard;
    };
    // A turn of -120 that OnMouseWheel leaves unhandled goes on to the down handler, and +120 to
    // the up handler. Once OnMouseWheel sets handled, neither runs and the log stays empty.
    const Case cases[] = {
        {-120, false, {QStringLiteral("down")}},
        {120, false, {QStringLiteral("up")}},
        {-120, true, {}},
    };
    for (const Case& c : cases) {
        Heard.clear();
        handleWheel = c.WheelHandles;
        UiTest::Wheel(Panel, {30, 30}, c.Delta);
        EXPECT_EQ(Heard, c.Heard) << c.Delta;
    }
}

TEST_F(ControlEvents, AContextMenuRequestIsToldFirstAndAHandledOneShowsNoMenu)
{
    auto* menu = new TPopupMenu(Form);
    // With an item in the menu, its staying hidden can't be put down to its being empty.
    menu->GetItems()->Add(new TMenuItem(Form));
    Panel->SetPopupMenu(menu);
    bool shown = false;
    menu->OnPopup = [&](TObject*) { shown = true; };
    TPoint told{0, 0};
    Panel->OnContextPopup = [&](TObject* sender, TPoint where, bool& handled) {
        EXPECT_EQ(sender, Panel);
        told = where;
        handled = true;
    };
    UiTest::Click(Panel, {30, 40}, Qt::RightButton);
    EXPECT_EQ(told, TPoint(30, 40));
    EXPECT_FALSE(shown);
    // From the keyboard the request has no point.
    Panel->Perform(WM_CONTEXTMENU, 0, MakeLParam(-1, -1));
    // The pair (-1, -1) comes through as it is. Mapping it from screen to client coordinates would
    // have shifted it, as the panel doesn't sit at the screen's origin.
    EXPECT_EQ(told, TPoint(-1, -1));
}

TEST_F(ControlEvents, AnAutomaticDragOrDockStartsAtAPressAndTellsItsStartAndEnd)
{
    struct Case {
        TDragKind Kind;
        std::vector<QString> Heard;
    };
    // A dock drag ends with two calls, OnEndDrag and then OnEndDock, while a plain drag ends with
    // the first alone. The logs are compared whole, so the order counts too.
    const Case cases[] = {
        {dkDrag, {QStringLiteral("start drag"), QStringLiteral("end drag")}},
        {dkDock, {QStringLiteral("start dock"), QStringLiteral("end drag"), QStringLiteral("end dock")}},
    };
    Panel->OnStartDrag = [&](TObject*, std::unique_ptr<TDragObject>&) { Heard.push_back(QStringLiteral("start drag")); };
    Panel->OnStartDock = [&](TObject*, std::unique_ptr<TDragObject>& object) {
        // The dock object already exists when the handler is called, which may look at it or put
        // another in its place through the reference.
        EXPECT_NE(dynamic_cast<TDragDockObject*>(object.get()), nullptr);
        Heard.push_back(QStringLiteral("start dock"));
    };
    Panel->OnEndDrag = [&](TObject*, TObject*, int32_t, int32_t) { Heard.push_back(QStringLiteral("end drag")); };
    Panel->OnEndDock = [&](TObject*, TObject*, int32_t, int32_t) { Heard.push_back(QStringLiteral("end dock")); };
    bool pressed = false;
    Panel->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { pressed = true; };
    for (const Case& c : cases) {
        Heard.clear();
        // Mode and kind must be set before the press, since nothing here calls for a drag
        // explicitly: the press alone starts it.
        Panel->SetDragMode(dmAutomatic);
        Panel->SetDragKind(c.Kind);
        UiTest::MouseDown(Panel, {50, 50});
        // The drag is on from the press itself, before the pointer has moved at all.
        EXPECT_TRUE(Panel->Dragging());
        UiTest::MouseMove(Panel, {60, 52});
        UiTest::MouseMove(Panel, {80, 60});
        UiTest::MouseUp(Panel, {80, 60});
        EXPECT_FALSE(Panel->Dragging());
        EXPECT_EQ(Heard, c.Heard);
        EXPECT_FALSE(pressed) << "the press went to the drag";
    }
    // A manual drag mode leaves the press to the control.
    Panel->SetDragMode(dmManual);
    // This click is the counterpart of the loop: the same OnMouseDown that stayed silent there
    // must now run, which also proves that the handler was bound properly.
    UiTest::Click(Panel, {50, 50});
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(Panel->Dragging());
}

TEST_F(ControlEvents, TheSizeKeepsWithinItsLimits)
{
    TSizeConstraints* limits = Panel->GetConstraints();
    limits->SetMinWidth(50);
    limits->SetMaxHeight(80);
    // The panel starts 100 by 100, so the minimum width of 50 changes nothing, but the maximum
    // height of 80 cuts it without a call to SetBounds.
    EXPECT_EQ(Panel->GetHeight(), 80) << "new limits hold at once";
    struct Case {
        int32_t Width, Height;
        int32_t ExpectedWidth, ExpectedHeight;
    };
    // Each side is limited separately, and an unset limit doesn't bind. 20 by 20 becomes 50 by 20,
    // as no minimum height is set; 300 by 300 becomes 300 by 80, as no maximum width is set; 60 by
    // 70 fits and passes unchanged.
    const Case cases[] = {{20, 20, 50, 20}, {300, 300, 300, 80}, {60, 70, 60, 70}};
    for (const Case& c : cases) {
        Panel->SetBounds(10, 20, c.Width, c.Height);
        EXPECT_EQ(Panel->GetWidth(), c.ExpectedWidth) << c.Width;
        EXPECT_EQ(Panel->GetHeight(), c.ExpectedHeight) << c.Height;
    }
    EXPECT_THROW(limits->SetMaxWidth(-1), ERangeError);
    // The refused value isn't stored: the maximum stays 0, which means no limit, as the width of
    // 300 above showed.
    EXPECT_EQ(limits->GetMaxWidth(), 0);
}

TEST_F(ControlEvents, TheGesturesTheTouchSettingsNameReachTheControl)
{
    QWidget* widget = Panel->Widget();
    EXPECT_FALSE(widget->testAttribute(Qt::WA_AcceptTouchEvents));
    Panel->GetTouch()->SetInteractiveGestures({igZoom, igPan});
    EXPECT_TRUE(widget->testAttribute(Qt::WA_AcceptTouchEvents));
    std::vector<TGestureEventInfo> heard;
    Panel->OnGesture = [&](TObject*, const TGestureEventInfo& info, bool& handled) {
        heard.push_back(info);
        handled = true;
    };
    // The gestures carry screen positions, so the client point (40, 30) is converted here and must
    // come back as (40, 30) in the event's Location.
    const TPoint middle = Panel->ClientToScreen({40, 30});
    QPinchGesture pinch;
    pinch.setCenterPoint(QPointF(middle.X, middle.Y));
    pinch.setTotalScaleFactor(1.5);
    QTapAndHoldGesture hold;
    hold.setPosition(QPointF(middle.X, middle.Y));
    // The event holds pointers to the two gestures on the stack. That works because sendEvent
    // delivers before it returns, while both are still alive.
    QGestureEvent event({&pinch, &hold});
    QApplication::sendEvent(widget, &event);
    // A press and tap is not among those taken.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].GestureID, igiZoom);
    EXPECT_EQ(heard[0].Location, TPoint(40, 30));
    // The zoom's distance is the total scale factor in hundredths: 1.5 gives 150.
    EXPECT_EQ(heard[0].Distance, 150);
    // Emptying the set turns touch events off again, so the widget's attribute follows the setting
    // both ways.
    Panel->GetTouch()->SetInteractiveGestures({});
    EXPECT_FALSE(widget->testAttribute(Qt::WA_AcceptTouchEvents));
}
