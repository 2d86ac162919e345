// The library's base control through descendants of the test's own: dialog
// codes, the erase rules and the control's own paint buffer, focusing on
// click, the mouse-capture object, and the scroll bars it works out, lays
// out and scrolls with (visibility table, the fix-point's limit, the mutual
// rule, locks, metric and settings changes, the wheel), with screenshots;
// the control's own drag and drop, and the picture a drag between controls
// shows.

#include "lookandfeel/qaControls.h"
#include "lookandfeel/qaDWMApi.h"
#include "platform/core/TypInfo.h"
#include "platform/graphics/IcoCodec.h"
#include "platform/graphics/Resources.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/BufferedPaint.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Gestures.h"
#include "platform/ui/SystemMetrics.h"
#include "tests/lookandfeel/LookAndFeelTestTools.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <QApplication>
#include <QGestureEvent>
#include <QPainter>
#include <QWidget>

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <utility>

namespace {

// Content of a given size: each bar states Min 0, Max content extent - 1,
// the client extent as page, position 0, step 1; the client painted white.
class TContentControl : public TqaControl {
    VELMIRA_CLASS(TContentControl, TqaControl)

public:
    explicit TContentControl(TComponent* owner) : TqaControl(owner) {}

    // The extent the bars scroll over. 300 across is stated as the range 0 to 299, so the bar can
    // scroll as soon as its page is below 300.
    TSize Content{100, 100};
    // The answer given for both bars alike. With it set, two bars that are there only because of
    // each other are both taken away.
    bool PixelBars = false;
    // Handed on as the last argument of SetScrollBarInfo: true hides a bar that has nothing to
    // scroll, false keeps it on show but disabled.
    bool AllowHide = true;
    // Pages stated as they are, whatever the client (0: the client extent).
    TSize FixedPage;
    // A descendant whose needs flip at every statement.
    bool Flipping = false;
    // One that wants its vertical bar exactly while the bar's window is hidden.
    bool FlipsWithTheWindow = false;
    // Statements counts how often the ranges were asked for, Updates how often the bars were
    // worked out. One update may ask several times, so the two are kept apart.
    int32_t Statements = 0;
    int32_t Updates = 0;
    // OwnErases counts the erases that carry the buffer in both parameters; an erase sent by the
    // system is not among them.
    int32_t OwnErases = 0, Paints = 0;
    // The CM_INVALIDATE messages heard (their WParam), and whether an
    // invalidation also reaches the children shown through.
    std::vector<uintptr_t> Invalidations;
    // The answer of NeedsFullInvalidate, which decides whether the see-through children hear of
    // this control's invalidation.
    bool FullInvalidate = false;
    std::vector<std::pair<TScrollBarKind, TScrollCode>> Scrolls;
    // Makes SetFocus do nothing, so the control stays unfocused as if the focus change had failed.
    bool RefuseFocus = false;

    void SetFocus() override
    {
        if (!RefuseFocus)
            TqaControl::SetFocus();
    }
    void UpdateScrollBars() override
    {
        // Counted before the inherited call, so an update nested inside that call is counted as
        // well.
        ++Updates;
        TqaControl::UpdateScrollBars();
    }

protected:
    void InitScrollBarsParameters() override
    {
        // Counted first, because the flipping case below reads the new count: the first statement
        // after a reset to 0 is number 1 and asks for the bar.
        ++Statements;
        const TRect client = GetClientBounds();
        if (Flipping || FlipsWithTheWindow) {
            // A page of 10 on the range 0 to 99 can scroll and asks for the bar; a page of 100
            // covers the range and lets it hide. Flipping alternates by the count,
            // FlipsWithTheWindow asks for the opposite of what now stands.
            const bool show = Flipping ? Statements % 2 == 1 : !GetVScrollBar()->GetVisible();
            SetScrollBarInfo(sbVertical, 0, 99, 1, show ? 10 : 100, 0, true, true);
            return;
        }
        // The page is the client extent at this moment. A bar that has just taken its space makes
        // the other bar's page smaller at the next statement, which is how one bar can bring in
        // the other.
        SetScrollBarInfo(sbHorizontal, 0, Content.cx - 1, 1, FixedPage.cx ? FixedPage.cx : client.Width(), 0, true,
                         AllowHide);
        SetScrollBarInfo(sbVertical, 0, Content.cy - 1, 1, FixedPage.cy ? FixedPage.cy : client.Height(), 0, true,
                         AllowHide);
    }
    bool IsPixelScrollBar(TScrollBarKind) override { return PixelBars; }
    bool NeedsFullInvalidate() override { return FullInvalidate; }
    // The position parameter is left as it came, so the tests see which steps were asked for and
    // in which order, not a moving content.
    void Scroll(TScrollBarKind kind, TScrollCode code, int32_t&) override { Scrolls.emplace_back(kind, code); }
    void DoPaint() override
    {
        // The white goes on after the inherited paint and covers the client bounds alone, so a
        // border outside them stays visible to the tests that look at pixel (0, 0).
        ++Paints;
        TqaControl::DoPaint();
        Canvas()->FillRect(GetClientBounds(), clWhite);
    }
    void Dispatch(TMessage& message) override
    {
        // The control erases its own buffer by sending the message with the canvas in both
        // parameters; the system's erase has another LParam and is not counted.
        if (message.Msg == WM_ERASEBKGND && message.WParam == uintptr_t(message.LParam))
            ++OwnErases;
        if (message.Msg == CM_INVALIDATE)
            Invalidations.push_back(message.WParam);
        // The message is noted first and then handled as usual, so recording does not change what
        // the control does.
        TqaControl::Dispatch(message);
    }
};

VELMIRA_CLASS_INFO(TContentControl, table) {}

// An object holding the mouse, told when it loses it.
class TCaptureProbe : public TObject, public IqaMouseCaptureObject {
public:
    // Counts the times the object was told; a test expects exactly one for each loss of the mouse.
    int32_t Cancels = 0;
    void DoCancelMode() override { ++Cancels; }
};

struct Controls : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();

    // Makes a control at (5, 5) that the form owns and frees. Its bars are worked out at once, so
    // a test can look at them without showing the form. Two controls made here overlap until the
    // test moves one.
    TContentControl* Control(int32_t width, int32_t height, TSize content)
    {
        auto* control = new TContentControl(Form);
        control->Content = content;
        control->SetBounds(5, 5, width, height);
        control->SetParent(Form);
        control->UpdateScrollBars();
        return control;
    }
    // Clears the recorded modifier keys, so a Ctrl that one test recorded does not reach the next.
    void TearDown() override { RecordInputState({}); }
};

} // namespace

TEST_F(Controls, DialogCodesFollowTheKeys)
{
    auto* control = Control(100, 100, {10, 10});
    struct TCase {
        TqaKeys Keys;
        bool Ctrl;
        intptr_t Code;
    };
    // The codes are sums of the dialog-code bits: arrows 1, Tab 2, all keys 4, characters 128. All
    // four give 4 + 1 + 128 + 2 = 135. With Ctrl held the Tab bit is left out, so arrows and Tab
    // fall from 3 to 1.
    const std::vector<TCase> cases = {
        {{kArrows, kTab}, false, 3}, {{kArrows, kTab}, true, 1}, {{kAll}, false, 4},
        {{kChars}, true, 128},       {{}, false, 0},             {{kAll, kArrows, kChars, kTab}, false, 135},
    };
    for (const TCase& c : cases) {
        control->SetKeys(c.Keys);
        RecordInputState(c.Ctrl ? TShiftState{ssCtrl} : TShiftState{});
        EXPECT_EQ(control->Perform(WM_GETDLGCODE), c.Code) << c.Ctrl;
    }
}

TEST_F(Controls, OnlyTheControlsOwnEraseIsPainted)
{
    auto* control = Control(40, 30, {10, 10});
    control->SetColor(clRed);
    TBitmap bitmap(40, 30);
    bitmap.SetPixelFormat(pf32bit);
    // Filled with blue first, so that a pixel nobody painted can be told from the control's red.
    bitmap.GetCanvas()->FillSolidRect(Rect(0, 0, 40, 30), clBlue);
    const auto dc = PointerToParam(bitmap.GetCanvas());
    // The system's erase: answered 0, nothing painted.
    EXPECT_EQ(control->Perform(WM_ERASEBKGND, dc, 0), 0);
    EXPECT_EQ(bitmap.GetCanvas()->GetPixel(10, 10) & 0xFFFFFF, clBlue);
    // The control's own (both parameters the buffer): painted, answered 1.
    EXPECT_EQ(control->Perform(WM_ERASEBKGND, dc, dc), 1);
    EXPECT_EQ(bitmap.GetCanvas()->GetPixel(10, 10) & 0xFFFFFF, clRed);
}

TEST_F(Controls, PaintsThroughItsOwnBufferWithItsBorder)
{
    auto* control = Control(60, 40, {10, 10});
    // This style takes one pixel on each side, which is why the client bounds checked at the end
    // run from (1, 1) to (59, 39) in a control of 60 x 40.
    control->SetBorderStyle(qacbsDefault);
    UiTest::ShowForm(Form);
    // Reset after the form is shown, because showing paints too; what is counted from here is the
    // one repaint asked for below.
    control->OwnErases = 0;
    control->Paints = 0;
    control->Invalidate();
    // Paints what was invalidated at once, so the counts can be checked without running the event
    // loop.
    control->Update();
    EXPECT_EQ(control->OwnErases, 1);
    EXPECT_EQ(control->Paints, 1);
    const QImage shot = UiTest::Grab(control);
    EXPECT_EQ(UiTest::PixelColor(shot, 0, 0), ColorToRGB(clBtnShadow)); // the UltraFlat border
    EXPECT_EQ(UiTest::PixelColor(shot, 30, 20), clWhite);
    EXPECT_EQ(control->GetClientBounds(), Rect(1, 1, 59, 39));
}

TEST_F(Controls, WhileTheDesktopComposesThePaintGoesThroughTheBufferedPaint)
{
    // Stands in for the desktop's own answer, so the test does not depend on whether a compositing
    // desktop is running.
    TqeLibraryExports composition;
    composition[QStringLiteral("DwmIsCompositionEnabled")] = TDwmIsCompositionEnabled([](bool& enabled) {
        enabled = true;
        return VS_S_OK;
    });
    if (!LoadDwmApi(&composition))
        GTEST_SKIP() << "the platform's version binds no composition";
    // The platform's buffered painting, with each call noted.
    std::vector<std::string> calls;
    TqeLibraryExports styles;
    styles[QStringLiteral("BeginBufferedPaint")] =
        TBeginBufferedPaint([&calls](TCanvas& target, const TRect& rect, TCanvas*& canvas) {
            // Each replacement notes its call and hands it on to the platform's routine, so the
            // control still gets a working buffer and its pixels can be checked as well as the
            // order of calls.
            calls.emplace_back("begin");
            return BeginPaintBuffer(target, rect, canvas);
        });
    styles[QStringLiteral("BufferedPaintSetAlpha")] =
        TBufferedPaintSetAlpha([&calls](uintptr_t buffer, const TRect* rect, uint8_t alpha) {
            // A null rectangle means the whole buffer. A call for just a part would be noted under
            // another text and fail the comparison.
            calls.emplace_back(rect ? "alpha of a part" : "alpha " + std::to_string(alpha));
            return SetPaintBufferAlpha(buffer, rect, alpha);
        });
    styles[QStringLiteral("EndBufferedPaint")] = TEndBufferedPaint([&calls](uintptr_t buffer, bool update) {
        calls.emplace_back(update ? "end with update" : "end");
        return EndPaintBuffer(buffer, update);
    });
    auto* control = Control(60, 40, {10, 10});
    control->SetBorderStyle(qacbsDefault);
    UiTest::ShowForm(Form);
    // The buffer is made opaque unless the control style says the control
    // paints so itself.
    const struct {
        bool PaintsOpaque;
        // The calls in the order expected, compared as a whole: an extra call, a missing one or a
        // changed order fails alike.
        std::vector<std::string> Calls;
    } cases[] = {{false, {"begin", "alpha 255", "end with update"}}, {true, {"begin", "end with update"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.PaintsOpaque);
        TControlStyle style = control->GetControlStyle();
        if (c.PaintsOpaque)
            style.Include(csPaintBlackOpaqueOnGlass);
        control->SetControlStyle(style);
        QImage shot;
        {
            // The replaced styles hold for this block alone. They capture the list of calls by
            // reference, so that list has to outlive the scope.
            const LookAndFeelTest::TVisualStylesScope scope(&styles);
            // Cleared once the styles are in place, so the list holds nothing but what the repaint
            // below causes.
            calls.clear();
            control->OwnErases = 0;
            control->Paints = 0;
            control->Invalidate();
            control->Update();
            shot = UiTest::Grab(control);
        }
        EXPECT_EQ(calls, c.Calls);
        EXPECT_EQ(control->OwnErases, 1);
        EXPECT_EQ(control->Paints, 1);
        EXPECT_EQ(UiTest::PixelColor(shot, 0, 0), ColorToRGB(clBtnShadow)); // the UltraFlat border
        EXPECT_EQ(UiTest::PixelColor(shot, 30, 20), clWhite);
    }
    // Takes the replaced composition answer out again, since the tests that follow would otherwise
    // paint as on a composing desktop.
    LoadDwmApi(nullptr);
}

TEST_F(Controls, FocusingOnClick)
{
    auto* control = Control(60, 40, {10, 10});
    auto* other = Control(60, 40, {10, 10});
    // Moved clear of the first control, which spans 5 to 65 across; at their common starting place
    // a click would be ambiguous.
    other->SetLeft(80);
    UiTest::ShowForm(Form);
    int32_t downs = 0;
    control->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++downs; };
    // The focus starts on the other control, so finding it on the clicked one proves that the
    // click moved it.
    other->SetFocus();
    UiTest::Click(control, {10, 10});
    EXPECT_TRUE(control->Focused());
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(control->GetMouseDownPos(), (TPoint{10, 10}));
    // Without focusing on click the press still arrives.
    other->SetFocus();
    control->SetFocusOnClick(false);
    UiTest::Click(control, {10, 10});
    EXPECT_FALSE(control->Focused());
    EXPECT_EQ(downs, 2);
    // A focus that fails ends the press: no event, no capture.
    control->SetFocusOnClick(true);
    // The press now asks for the focus and does not get it. The count of presses stays at 2 and
    // the mouse is not captured, so a control that could not be focused does not act on the press.
    control->RefuseFocus = true;
    UiTest::MouseDown(control, {10, 10});
    EXPECT_EQ(downs, 2);
    EXPECT_FALSE(control->GetMouseCapture());
    UiTest::MouseUp(control, {10, 10});
    // The pressed area is measured from the press at (10, 10): four pixels away in both
    // directions, (14, 6), is still inside, while five pixels across, (15, 10), is outside.
    EXPECT_TRUE(control->IsMouseInPressedArea(14, 6));
    EXPECT_FALSE(control->IsMouseInPressedArea(15, 10));
}

TEST_F(Controls, AControlFreedFromItsOwnMouseDown)
{
    auto* control = Control(60, 40, {10, 10});
    UiTest::ShowForm(Form);
    bool freed = false;
    // The handler goes with the control: nothing of it is touched after.
    control->OnMouseDown = [&freed](TObject* sender, TMouseButton, TShiftState, int32_t, int32_t) {
        // Noted before the delete, because the delete destroys this very handler along with what
        // it captured.
        freed = true;
        delete sender;
    };
    UiTest::MouseDown(control, {10, 10});
    EXPECT_TRUE(freed);
    // Events still waiting for the freed control get their turn here, so a late access would show
    // within this test.
    UiTest::ProcessEvents();
}

TEST_F(Controls, TheMouseCaptureObject)
{
    auto* control = Control(60, 40, {10, 10});
    UiTest::ShowForm(Form);
    TCaptureProbe first, second;
    // Naming an object also captures the mouse for the control; no separate call is needed.
    control->SetMouseCaptureObject(&first);
    EXPECT_TRUE(control->GetMouseCapture());
    // Replacing the object tells the first one that it lost the mouse, while the control keeps the
    // capture for the second.
    control->SetMouseCaptureObject(&second);
    EXPECT_EQ(first.Cancels, 1);
    EXPECT_TRUE(control->GetMouseCapture());
    // Cancel mode undoes all three at once: the object is told, it is forgotten, and the capture
    // is let go.
    control->Perform(WM_CANCELMODE);
    EXPECT_EQ(second.Cancels, 1);
    EXPECT_EQ(control->GetMouseCaptureObject(), nullptr);
    EXPECT_FALSE(control->GetMouseCapture());
}

TEST_F(Controls, ScrollBarsShownAsTheContentNeeds)
{
    struct TCase {
        int32_t Width, Height;
        TSize Content;
        // Whether the horizontal and the vertical bar are expected. The size grip is expected
        // exactly where both are.
        bool H, V;
    };
    // 200 x 150 with a one-pixel border: 198 x 148 inside, bars 17 thick.
    const std::vector<TCase> cases = {
        {200, 150, {100, 100}, false, false},
        {200, 150, {100, 300}, false, true},
        {200, 150, {300, 100}, true, false},
        {200, 150, {300, 300}, true, true},
        // The vertical bar takes 17 pixels, so 190 no longer fits across.
        {200, 150, {190, 300}, true, true},
        {200, 150, {300, 140}, true, true},
    };
    UiTest::ShowForm(Form);
    // The last case mirrors the one with 190 pixels: 300 across needs the horizontal bar, which
    // leaves 148 - 17 = 131 down, and the 140 that fitted before now need the vertical bar too.
    for (const TCase& c : cases) {
        auto* control = new TContentControl(Form);
        control->Content = c.Content;
        control->SetBorderStyle(qacbsDefault);
        control->SetBounds(5, 5, c.Width, c.Height);
        control->SetParent(Form);
        control->UpdateScrollBars();
        UiTest::ProcessEvents();
        const QString name = QStringLiteral("lnf-control-%1x%2-%3x%4")
                                 .arg(c.Width)
                                 .arg(c.Height)
                                 .arg(c.Content.cx)
                                 .arg(c.Content.cy);
        EXPECT_EQ(control->GetHScrollBar()->GetVisible(), c.H) << name.toStdString();
        EXPECT_EQ(control->GetVScrollBar()->GetVisible(), c.V) << name.toStdString();
        EXPECT_EQ(control->GetSizeGrip()->GetVisible(), c.H && c.V) << name.toStdString();
        const TRect client = control->GetClientBounds();
        // With both bars the client ends at 199 - 17 = 182 across and 149 - 17 = 132 down; the
        // right and bottom border pixels lie beyond the bars.
        EXPECT_EQ(client, Rect(1, 1, 199 - (c.V ? 17 : 0), 149 - (c.H ? 17 : 0))) << name.toStdString();
        if (c.H) {
            // The bar runs along the client's width and stops at its right edge, so the corner is
            // left to the grip when the vertical bar is there too.
            EXPECT_EQ(control->GetHScrollBar()->GetBoundsRect(), Rect(1, client.Bottom, client.Right, 149));
        }
        if (c.V) {
            EXPECT_EQ(control->GetVScrollBar()->GetBoundsRect(), Rect(client.Right, 1, 199, client.Bottom));
        }
        if (c.H && c.V) {
            EXPECT_EQ(control->GetSizeGrip()->GetBoundsRect(), Rect(client.Right, client.Bottom, 199, 149));
        }
        UiTest::SaveScreenshot(control, name);
        // Freed in each round, so the next control stands in the same place with nothing over or
        // under it.
        delete control;
    }
}

TEST_F(Controls, ABarThatCannotScrollHidesOrStaysDisabled)
{
    auto* control = Control(200, 150, {100, 100});
    // The range 0 to 99 has 100 positions and the page covers them all, so there is nothing to
    // scroll. The last argument forbids hiding, and the bar stays on show, disabled.
    control->SetScrollBarInfo(sbVertical, 0, 99, 1, 100, 0, true, false);
    EXPECT_TRUE(control->GetVScrollBar()->Data.Visible);
    EXPECT_FALSE(control->GetVScrollBar()->Data.Enabled);
    control->SetScrollBarInfo(sbVertical, 0, 99, 1, 100, 0, true, true);
    EXPECT_FALSE(control->GetVScrollBar()->Data.Visible);
    // One position short of the range is enough: a page of 99 on 100 positions leaves one step to
    // scroll, and the bar is back, enabled.
    control->SetScrollBarInfo(sbVertical, 0, 99, 1, 99, 0, true, true);
    EXPECT_TRUE(control->GetVScrollBar()->Data.Visible);
    EXPECT_TRUE(control->GetVScrollBar()->Data.Enabled);
    // A bar the control does not offer never shows.
    control->SetScrollBars(ssHorizontal);
    // A page of 10 that may not hide would surely show the bar, but the control offers the
    // horizontal one alone, and that setting comes first.
    control->SetScrollBarInfo(sbVertical, 0, 99, 1, 10, 0, true, false);
    EXPECT_FALSE(control->GetVScrollBar()->Data.Visible);
    // Bad statements leave the range as it was: a negative page, a position below Min.
    control->SetScrollBars(ssBoth);
    control->SetScrollBarInfo(sbVertical, 0, 99, 1, -5, 0, true, true);
    EXPECT_FALSE(control->GetVScrollBar()->Data.Visible);
    // Position 5 lies below Min 10, so the whole statement is dropped: the bar stays disabled and
    // Max is still the 99 from before, not 20.
    control->SetScrollBarInfo(sbVertical, 10, 20, 1, 2, 5, true, false);
    EXPECT_FALSE(control->GetVScrollBar()->Data.Enabled);
    EXPECT_EQ(control->GetVScrollBar()->Data.Max, 99);
}

TEST_F(Controls, AFlippingDescendantDoesNotHang)
{
    auto* control = Control(200, 150, {10, 10});
    control->Flipping = true;
    // From 0 the next statement is the first, an odd one, and asks for a bar that the content of
    // 10 x 10 did not need until now.
    control->Statements = 0;
    control->UpdateScrollBars();
    // A few rounds of statements per working out, and the program goes on.
    EXPECT_GE(control->Statements, 2);
    // Each statement contradicts the one before, so the working out cannot settle and has to stop
    // by a limit of its own. The upper bound here is loose on purpose: what counts is that the
    // rounds end.
    EXPECT_LE(control->Statements, 16);
}

TEST_F(Controls, ANestedUpdateFlippingBackShowsTheBarDisabled)
{
    // Showing the bar changes the client, whose nested update would hide it
    // again: the bar stays, disabled, and the updates end.
    auto* control = Control(200, 150, {10, 10});
    ASSERT_FALSE(control->GetVScrollBar()->GetVisible());
    // From here the control asks for its bar while the bar is hidden and no longer asks once it
    // shows, so showing it takes away the reason for it.
    control->FlipsWithTheWindow = true;
    control->Updates = 0;
    control->UpdateScrollBars();
    EXPECT_TRUE(control->GetVScrollBar()->GetVisible());
    EXPECT_FALSE(control->GetVScrollBar()->GetEnabled());
    // The call above and the one nested update that the changed client brings; a third would mean
    // that the two keep answering each other.
    EXPECT_EQ(control->Updates, 2);
}

TEST_F(Controls, TwoPixelBarsThereOnlyForEachOtherBothGo)
{
    // Pages 10 pixels short of the content: each bar is thinner than the
    // other's 17 pixels would give back.
    for (bool pixels : {false, true}) {
        auto* control = new TContentControl(Form);
        control->Content = {200, 150};
        // Pages fixed by the test do not shrink when a bar takes its space, so both bars are
        // judged on these numbers: 190 of 200 across and 140 of 150 down.
        control->FixedPage = {190, 140};
        control->PixelBars = pixels;
        control->SetBounds(5, 5, 200, 150);
        control->SetParent(Form);
        control->UpdateScrollBars();
        // Bars that do not count in pixels keep to the plain rule: 190 is less than 200 and 140
        // less than 150, so both show. Counted in pixels, both go.
        EXPECT_EQ(control->GetHScrollBar()->GetVisible(), !pixels);
        EXPECT_EQ(control->GetVScrollBar()->GetVisible(), !pixels);
        delete control;
    }
}

TEST_F(Controls, BarsGoTogetherOnlyWhenEachIsThereForTheOther)
{
    // Content 200 x 150, bars 17 thick: a bar counts as there only for the
    // other while its page plus the other's thickness reaches the content.
    const struct {
        const char* Name;
        // The page across and down, stated as it is whatever the client turns out to be.
        TSize Page;
        bool AllowHide;
        bool Visible; // both bars
    } cases[] = {
        {"10 pixels short both ways", {190, 140}, true, false},
        {"exactly a bar short both ways", {183, 133}, true, false},
        {"one pixel more than a bar short across", {182, 140}, true, true},
        {"one pixel more than a bar short down", {190, 132}, true, true},
        {"bars that may not hide", {190, 140}, false, true},
    };
    // The bounds in numbers: 183 + 17 = 200 and 133 + 17 = 150 just reach the content, so both
    // bars go. 182 + 17 = 199 or 132 + 17 = 149 falls one short, and then that bar is needed for
    // itself and both stay.
    for (const auto& c : cases) {
        auto* control = new TContentControl(Form);
        control->Content = {200, 150};
        control->FixedPage = c.Page;
        control->PixelBars = true;
        control->AllowHide = c.AllowHide;
        control->SetBounds(5, 5, 200, 150);
        control->SetParent(Form);
        control->UpdateScrollBars();
        EXPECT_EQ(control->GetHScrollBar()->GetVisible(), c.Visible) << c.Name;
        EXPECT_EQ(control->GetVScrollBar()->GetVisible(), c.Visible) << c.Name;
        EXPECT_EQ(control->GetSizeGrip()->GetVisible(), c.Visible) << c.Name;
        delete control;
    }
}

TEST_F(Controls, TheMouseComingAndGoingReachesTheEventsWithTheNamedControl)
{
    UiTest::ShowForm(Form);
    auto* first = Control(100, 80, {10, 10});
    auto* second = Control(100, 80, {10, 10});
    // The first control spans 5 to 105 across, so at 120 the pointer has to leave one before it
    // enters the other.
    second->SetLeft(120);
    using THeard = std::vector<std::pair<std::string, TObject*>>;
    // Shared with the events: the controls still hear the pointer leave as
    // the form goes, after this test's own variables.
    const auto shared = std::make_shared<THeard>();
    THeard& heard = *shared;
    for (TContentControl* control : {first, second}) {
        control->OnMouseEnter = [shared](TObject* sender) { shared->emplace_back("enter", sender); };
        control->OnMouseLeave = [shared](TObject* sender) { shared->emplace_back("leave", sender); };
    }
    // The window system's enter and leave, as the pointer moves across.
    UiTest::MouseMove(first, {10, 10});
    UiTest::MouseMove(second, {10, 10});
    // The first control hears the leave before the second hears the enter. The second has no leave
    // yet, as the pointer still rests on it.
    EXPECT_EQ(heard, (THeard{{"enter", first}, {"leave", first}, {"enter", second}}));
    // A notification naming another control gives that control as sender;
    // one naming none gives the control itself.
    const struct {
        uint32_t Msg;
        // Goes into the message's LParam, which is where the notification names its control.
        TControl* Named;
        std::pair<std::string, TObject*> Heard;
    } cases[] = {{CM_MOUSEENTER, second, {"enter", second}},
                 {CM_MOUSELEAVE, second, {"leave", second}},
                 {CM_MOUSEENTER, nullptr, {"enter", first}},
                 {CM_MOUSELEAVE, nullptr, {"leave", first}}};
    for (const auto& c : cases) {
        heard.clear();
        // Sent to the first control in every case, so the second can appear as the sender only
        // because the message named it.
        first->Perform(c.Msg, 0, PointerToParam(c.Named));
        EXPECT_EQ(heard, THeard{c.Heard}) << c.Msg;
    }
}

TEST_F(Controls, LockedBarsUpdateOnceAtTheUnlock)
{
    auto* control = Control(200, 150, {300, 300});
    // Reset here, because making the control has already worked the bars out.
    control->Updates = 0;
    control->LockScrollBars();
    // Locks are counted: two of them need two unlocks before the bars are worked out again.
    control->LockScrollBars();
    // Five widths from 200 to 240. Unlocked, a change of size would have the bars worked out
    // again; under the lock the need is just remembered.
    for (int32_t i = 0; i < 5; ++i)
        control->SetBounds(5, 5, 200 + i * 10, 150);
    EXPECT_EQ(control->Updates, 0);
    control->UnlockScrollBars();
    EXPECT_EQ(control->Updates, 0);
    control->UnlockScrollBars();
    // The five changes held back come to a single update, made as the last lock goes.
    EXPECT_EQ(control->Updates, 1);
    control->UnlockScrollBars(); // one too many changes nothing
    EXPECT_EQ(control->Updates, 1);
}

TEST_F(Controls, BarsFollowTheSystemMetrics)
{
    auto* control = Control(200, 150, {300, 300});
    // The height of horizontal bars. Changing the metric alone moves nothing; the message below
    // makes the control read it again.
    SetSystemMetric(SM_CYHSCROLL, 25);
    control->Perform(WM_QAUPDATESCROLLBARS);
    // The layout is done by now, so the metric can go back before the checks and the bars still
    // show the 25 they were laid out with.
    SetSystemMetric(SM_CYHSCROLL, 17);
    // The client gives up the bar's 25 pixels and ends at 150 - 25 = 125, where the bar begins.
    // The grip takes its height from the same metric.
    EXPECT_EQ(control->GetHScrollBar()->GetHeight(), 25);
    EXPECT_EQ(control->GetClientBounds().Bottom, 150 - 25);
    EXPECT_EQ(control->GetHScrollBar()->GetTop(), 125);
    EXPECT_EQ(control->GetSizeGrip()->GetHeight(), 25);
}

TEST_F(Controls, TheWheelScrollsThreeLinesWhileTheVerticalBarShows)
{
    auto* control = Control(200, 150, {100, 300});
    UiTest::ShowForm(Form);
    // One notch of the wheel towards the user is -120. It becomes three single line steps, not one
    // step of three lines.
    UiTest::Wheel(control, {50, 50}, -120);
    using TStep = std::pair<TScrollBarKind, TScrollCode>;
    EXPECT_EQ(control->Scrolls, (std::vector<TStep>(3, TStep{sbVertical, scLineDown})));
    control->Scrolls.clear();
    UiTest::Wheel(control, {50, 50}, 120);
    EXPECT_EQ(control->Scrolls, (std::vector<TStep>(3, TStep{sbVertical, scLineUp})));
    // Without the vertical bar the wheel is not the control's.
    auto* flat = Control(200, 150, {300, 100});
    UiTest::Wheel(flat, {50, 50}, -120);
    EXPECT_TRUE(flat->Scrolls.empty());
    // A press on a bar's arrow scrolls through the control.
    UiTest::Click(control->GetVScrollBar(), {8, 140});
    // The bar is 150 high and its lower arrow takes the last 17 pixels, so y = 140 hits it. A
    // click is a press and a release, and the release adds scEndScroll as the last entry.
    EXPECT_EQ(control->Scrolls.back(), (TStep{sbVertical, scEndScroll}));
}

// ------------------------------------------------------------ the control's own drag and drop

namespace {

// Kept by the control and not by the drag object, because each drag gets an object of its own and
// the counts are read when that object is gone.
struct TDragLog {
    int32_t Objects = 0, Begins = 0, Moves = 0;
    // One entry for each drag that ended, true where it ended accepted. The length therefore also
    // tells how many drags ended.
    std::vector<bool> Ends;
};

// Accepts a drop right of x = 50.
class TLoggingDragObject : public TqaDragAndDropObject {
public:
    TLoggingDragObject(TqaControl* control, TDragLog& log, bool immediate)
        : TqaDragAndDropObject(control), FLog(log), FImmediate(immediate)
    {
        ++FLog.Objects;
    }
    // True begins the drag at the press itself; false waits until the mouse has moved far enough.
    bool GetImmediateStart() override { return FImmediate; }

protected:
    void BeginDragAndDrop() override
    {
        ++FLog.Begins;
        TqaDragAndDropObject::BeginDragAndDrop();
    }
    void DragAndDrop(const TPoint& p, bool& accepted) override
    {
        ++FLog.Moves;
        // Answered before the inherited call, which is handed this answer. x = 50 itself is still
        // refused, 51 is the first that accepts.
        accepted = p.X > 50;
        TqaDragAndDropObject::DragAndDrop(p, accepted);
    }
    void EndDragAndDrop(bool accepted) override
    {
        // Noted first, while the object surely still exists; the log it writes to belongs to the
        // control.
        FLog.Ends.push_back(accepted);
        TqaDragAndDropObject::EndDragAndDrop(accepted);
    }

private:
    // Refers to the log inside the control, so the object must not outlive the control that made
    // it.
    TDragLog& FLog;
    bool FImmediate;
};

class TDraggingControl : public TContentControl {
    VELMIRA_CLASS(TDraggingControl, TContentControl)

public:
    using TContentControl::TContentControl;
    TDragLog Log;
    bool Immediate = false;
    int32_t KeysSeen = 0;

protected:
    // Lets every press start a drag, wherever it falls; whether it becomes one is left to the
    // distance moved.
    bool StartDragAndDrop(const TPoint&) override { return true; }
    std::unique_ptr<TqaDragAndDropObject> CreateDragAndDropObject() override
    {
        // A new object for each drag, handed over to the caller, with the present value of
        // Immediate built in. Changing Immediate later touches the next drag, not this one.
        return std::make_unique<TLoggingDragObject>(this, Log, Immediate);
    }
    void KeyDown(uint16_t& key, TShiftState shift) override
    {
        // Counts the keys that get through to the control. A key that ends a drag must not be
        // among them.
        ++KeysSeen;
        TContentControl::KeyDown(key, shift);
    }
};

VELMIRA_CLASS_INFO(TDraggingControl, table) {}

} // namespace

TEST_F(Controls, OwnDragAndDropStartsAfterTheThresholdAndEndsByRelease)
{
    auto* control = new TDraggingControl(Form);
    control->SetBounds(5, 5, 200, 150);
    control->SetParent(Form);
    UiTest::ShowForm(Form);
    // A cursor other than the default, so the end of the test can tell the earlier cursor put back
    // from one merely reset.
    Screen()->SetCursor(crHourGlass);
    UiTest::MouseDown(control, {10, 10});
    EXPECT_EQ(control->GetDragAndDropState(), ddsStarting);
    UiTest::MouseMove(control, {11, 10});
    EXPECT_EQ(control->GetDragAndDropState(), ddsStarting); // 1 pixel stays a press
    UiTest::MouseMove(control, {15, 10});
    EXPECT_EQ(control->GetDragAndDropState(), ddsInProcess); // 5 pixels begin the drag
    EXPECT_EQ(control->Log.Begins, 1);
    EXPECT_TRUE(control->GetMouseCapture());
    // x = 30 is not right of 50, so the drag object refuses and the cursor says so. At 60 it
    // accepts and the cursor changes.
    UiTest::MouseMove(control, {30, 10});
    EXPECT_EQ(Screen()->GetCursor(), crNoDrop);
    UiTest::MouseMove(control, {60, 10});
    EXPECT_EQ(Screen()->GetCursor(), crDrag);
    // Holds the position of the move before the current one: the pointer is at 60 and the object
    // remembers 30.
    EXPECT_EQ(control->GetDragAndDropObject()->PrevMousePos, (TPoint{30, 10}));
    UiTest::MouseUp(control, {60, 10});
    EXPECT_EQ(control->GetDragAndDropState(), ddsNone);
    EXPECT_EQ(control->Log.Ends, std::vector<bool>{true}); // the release accepts
    EXPECT_EQ(Screen()->GetCursor(), crHourGlass);        // the cursor from before the drag
    EXPECT_FALSE(control->GetMouseCapture());
    // The screen's cursor is shared by the whole program, so the hourglass must not be left for
    // the next test.
    Screen()->SetCursor(crDefault);
}

TEST_F(Controls, OwnDragAndDropEndsUnacceptedByAKeyOrCancelMode)
{
    auto* control = new TDraggingControl(Form);
    control->SetBounds(5, 5, 200, 150);
    control->SetParent(Form);
    UiTest::ShowForm(Form);
    UiTest::MouseDown(control, {10, 10});
    // Ten pixels are well past the threshold, so the drag is under way and the key below meets it
    // running.
    UiTest::MouseMove(control, {20, 10});
    ASSERT_EQ(control->GetDragAndDropState(), ddsInProcess);
    control->KeysSeen = 0;
    UiTest::Key(Qt::Key_A);
    EXPECT_EQ(control->GetDragAndDropState(), ddsNone);
    EXPECT_EQ(control->Log.Ends, std::vector<bool>{false});
    EXPECT_EQ(control->KeysSeen, 0); // the key went no further
    // The key ended the drag while the button was still down. The release makes the next press
    // start afresh.
    UiTest::MouseUp(control, {20, 10});
    // Cancel mode; each drag has an object of its own; an immediate start
    // begins at the press.
    control->Immediate = true;
    UiTest::MouseDown(control, {10, 10});
    // In process with no move at all, as the object for this press was made with the immediate
    // start.
    EXPECT_EQ(control->GetDragAndDropState(), ddsInProcess);
    control->Perform(WM_CANCELMODE);
    EXPECT_EQ(control->GetDragAndDropState(), ddsNone);
    // The log spans both drags: the first ended by the key, the second by cancel mode, neither
    // accepted.
    EXPECT_EQ(control->Log.Ends, (std::vector<bool>{false, false}));
    EXPECT_EQ(control->Log.Objects, 2);
    UiTest::MouseUp(control, {10, 10});
    // A press that never moved ends as a press.
    control->Immediate = false;
    UiTest::Click(control, {10, 10});
    EXPECT_EQ(control->GetDragAndDropState(), ddsNone);
    // Still the two earlier drags. This press and release without a move ended before a drag could
    // begin.
    EXPECT_EQ(control->Log.Begins, 2);
}

TEST_F(Controls, ASettingsChangeLaysTheBarsOutAgain)
{
    auto* control = Control(200, 150, {300, 300});
    ASSERT_TRUE(control->HandleAllocated());
    // The width of vertical bars. The bars do not watch the metric itself; the broadcast below
    // tells them to lay themselves out again.
    SetSystemMetric(SM_CXVSCROLL, 30);
    BroadcastSettingChange(SPI_SETNONCLIENTMETRICS);
    EXPECT_EQ(control->GetVScrollBar()->GetWidth(), 30);
    // The control has no border, so the client is the width less the bar: 200 - 30 = 170.
    EXPECT_EQ(control->GetClientBounds().Right, 170);
    // Other settings are not the bars'.
    SetSystemMetric(SM_CXVSCROLL, 17);
    BroadcastSettingChange(1);
    // The metric is 17 again but the bar keeps 30, which proves that a broadcast for another
    // setting did not lay anything out.
    EXPECT_EQ(control->GetVScrollBar()->GetWidth(), 30);
    BroadcastSettingChange(SPI_SETNONCLIENTMETRICS);
    EXPECT_EQ(control->GetVScrollBar()->GetWidth(), 17);
    // The controller's window exists only while a control listens.
    EXPECT_NE(SettingsController()->GetWindow(), 0u);
    delete control;
    UiTest::ProcessEvents();
    // The control just freed was the last listener, so the controller has given its window up and
    // the handle is 0.
    EXPECT_EQ(SettingsController()->GetWindow(), 0u);
}

// ------------------------------------------------------------ child components, window geometry

TEST_F(Controls, ChildComponentsKnowTheirControl)
{
    auto* control = Control(100, 80, {10, 10});
    // Owned by the control's owner, or by nobody.
    auto* owned = new TqaControlChildComponent(control, true);
    // The owner is the form and not the control, so the component outlives the control and can
    // still be asked after the control is deleted below.
    EXPECT_EQ(owned->GetOwner(), Form);
    EXPECT_EQ(owned->GetControl(), control);
    EXPECT_TRUE(owned->HasParent());
    EXPECT_EQ(owned->GetParentComponent(), control);
    // Without an owner nobody else frees it, hence the smart pointer.
    auto loose = std::make_unique<TqaControlChildComponent>(control, false);
    EXPECT_EQ(loose->GetOwner(), nullptr);
    // As streams set them.
    auto streamed = std::make_unique<TqaControlChildComponent>(nullptr);
    EXPECT_FALSE(streamed->HasParent());
    streamed->SetParentComponent(control);
    EXPECT_EQ(streamed->GetControl(), control);
    // A control that goes leaves its components without one.
    delete control;
    // All three components are still alive here, two held by the test and one by the form. Their
    // link to the control is cleared, so none points at freed memory.
    EXPECT_EQ(loose->GetControl(), nullptr);
    EXPECT_EQ(streamed->GetControl(), nullptr);
    EXPECT_FALSE(owned->HasParent());
}

TEST_F(Controls, WindowGeometry)
{
    // Placed away from the screen's corner, so that client and screen coordinates mixed up would
    // give different numbers.
    Form->SetBounds(100, 50, 300, 200);
    auto* control = Control(120, 80, {10, 10});
    control->SetBorderStyle(qacbsDefault);
    UiTest::ShowForm(Form);
    // The expected values are built on this point, because where the form's client area lies on
    // the screen depends on the frame the window system gives it.
    const TPoint client = control->ClientToScreen({0, 0});
    EXPECT_EQ(ClientToScreenPoint(control, {3, 4}), (TPoint{client.X + 3, client.Y + 4}));
    EXPECT_EQ(GetWindowScreenRect(control), Bounds(client.X, client.Y, 120, 80)); // a child without a frame
    // The control has a border, yet the client starts at (0, 0) and is the full 120 x 80: the
    // border is painted inside the client and is no window frame.
    EXPECT_EQ(GetWindowClientOffset(control), (TPoint{0, 0}));
    EXPECT_EQ(GetWindowSizeRect(control), Rect(0, 0, 120, 80));
    EXPECT_EQ(GetWindowClientRect(control), Rect(0, 0, 120, 80));
    TRect r = Rect(1, 2, 11, 12);
    MapWindowRect(control, Form, r);
    EXPECT_EQ(r, Rect(6, 7, 16, 17)); // the control sits at (5, 5) in the form
    TRect mapped;
    // The way back takes the control's place off again: (6, 7) less (5, 5) is (1, 2). The result
    // goes into a rectangle of its own.
    MapRectBetweenWindows(Form, control, Rect(6, 7, 16, 17), mapped, true);
    EXPECT_EQ(mapped, Rect(1, 2, 11, 12));
    // Failures: no window.
    EXPECT_EQ(GetWindowScreenRect(nullptr), TRect());
    EXPECT_EQ(GetWindowClientRect(nullptr), TRect());
    EXPECT_EQ(GetControlWindowSizeRect(nullptr), TRect());
}

// ------------------------------------------------------------ the middle-button scrolling mode

TEST(ScrollingByMouse, DirectionAndSpeedFromTheAnchor)
{
    struct TCase {
        TPoint P;
        // The axes that may scroll. A distance along the other axis is ignored, as in the cases
        // that expect no direction although the pointer is far off.
        bool H, V;
        TqaDirection Direction;
        int32_t Speed;
        // Whether the pointer has left the zone round the anchor. It is false in exactly the cases
        // that give no direction.
        bool Moved;
    };
    const TPoint anchor{100, 100};
    const TRect screen = Rect(0, 0, 1000, 800);
    // Where both axes may scroll, the longer distance decides: 30 across and 60 down gives down,
    // at (60 - 14) div 5 + 1 = 10. At 15 the speed is (15 - 14) div 5 + 1 = 1. For 690 down the
    // same sum would be 136, but the speed expected is 12.
    const std::vector<TCase> cases = {
        {{100, 140}, false, true, dirDown, 6, true}, // (40 - 14) div 5 + 1: a step every 7 ticks
        {{100, 110}, false, true, dirNone, 0, false},
        {{900, 100}, false, true, dirNone, 0, false}, // the zone spans the screen across
        {{100, 700}, true, false, dirNone, 0, false},
        {{140, 100}, true, false, dirRight, 6, true},
        {{130, 160}, true, true, dirDown, 10, true},
        {{40, 110}, true, true, dirLeft, 10, true},
        {{100, 40}, true, true, dirUp, 10, true},
        {{100, 115}, true, true, dirDown, 1, true}, // just below the square
        {{100, 790}, false, true, dirDown, 12, true},
    };
    for (const TCase& c : cases) {
        TqaDirection direction = dirLeft;
        // No case expects -1, so a call that left the speed unset would fail in every one of them.
        int32_t speed = -1;
        bool moved = false;
        CalculateScrollingDirection(anchor, c.P, c.H, c.V, screen, direction, speed, moved);
        EXPECT_EQ(direction, c.Direction) << c.P.X << "," << c.P.Y;
        EXPECT_EQ(speed, c.Speed) << c.P.X << "," << c.P.Y;
        EXPECT_EQ(moved, c.Moved) << c.P.X << "," << c.P.Y;
    }
    // With no direction yet the cursor shows the axes that can scroll, here the horizontal one;
    // with a direction it shows that direction.
    EXPECT_EQ(ScrollingCursor(dirNone, true, false), crqaHorScroll);
    EXPECT_EQ(ScrollingCursor(dirLeft, true, true), crqaLeftScroll);
    // The number alone is not enough: the screen must know a cursor under it, or there would be
    // nothing to show.
    EXPECT_TRUE(Screen()->HasCursor(crqaLeftScroll));
}

TEST_F(Controls, AMiddleClickScrollsUntilAButtonIsPressed)
{
    // 600 down and 100 across in a control of 200 x 150 give the vertical bar alone, so the mode
    // can scroll up and down but not sideways.
    auto* control = Control(200, 150, {100, 600});
    UiTest::ShowForm(Form);
    UiTest::Idle();
    bool inMode = false;
    TRect anchorBounds;
    // Sends the scrolling timer's message by hand, so the test need not wait for real ticks to
    // pass.
    const auto tick = [control](int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            control->Perform(WM_TIMER, qaScrollingTimerId);
    };
    // The mode runs a loop of its own inside the press, so the press returns only when the mode is
    // over. The steps have to be set up beforehand and are played from within that loop, in order.
    UiTest::TLoopScript script({
        [&] {
            // Noted while the mode runs, because by the time the press has returned it is over and
            // the question would give false.
            inMode = control->IsScrollingContent();
            for (TWinControl* w : UiTest::TopLevelWindows())
                if (dynamic_cast<TqaScrollingAnchorWindow*>(w)) {
                    // The anchor's window is there during the mode, so its place is kept now and
                    // compared afterwards.
                    anchorBounds = GetWindowScreenRect(w);
                    UiTest::SaveScreenArea(RectInflateBy(anchorBounds, 10, 10, 10, 10),
                                           QStringLiteral("lnf-anchor-vertical"));
                }
        },
        [&] { UiTest::MouseUp(control, {50, 50}, Qt::MiddleButton); }, // not moved yet: the mode goes on
        [&] { UiTest::MouseMove(control, {50, 90}); },                 // 40 pixels down
        [&] {
            // The release in the step before came without a move and left the mode running. Now
            // the pointer is 40 pixels below the anchor, so the speed is 6 and the 14 ticks sent
            // next make two steps.
            EXPECT_TRUE(control->IsScrollingContent());
            EXPECT_EQ(Screen()->GetCursor(), crqaDownScroll);
            tick(14);
        },
        [&] { UiTest::MouseDown(control, {50, 90}, Qt::LeftButton); },
    });
    // The script runs to its end inside this call; everything below looks at what the mode left
    // behind.
    UiTest::MouseDown(control, {50, 50}, Qt::MiddleButton);
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(inMode);
    // The anchor stood centred on the press.
    const TPoint pressed = control->ClientToScreen({50, 50});
    // The 14 pixels from the press to the window's edge are the same 14 that the speed leaves out,
    // so scrolling begins where the pointer leaves the picture.
    EXPECT_EQ(anchorBounds, Bounds(pressed.X - 14, pressed.Y - 14, qaScrollingAnchorSize, qaScrollingAnchorSize));
    EXPECT_FALSE(control->IsScrollingContent());
    EXPECT_FALSE(control->GetMouseCapture());
    using TStep = std::pair<TScrollBarKind, TScrollCode>;
    EXPECT_EQ(control->Scrolls, (std::vector<TStep>(2, TStep{sbVertical, scLineDown}))); // every 7 ticks
    // The mode puts the cursor back on its way out; the test never sets one itself.
    EXPECT_EQ(Screen()->GetCursor(), crDefault);
}

TEST_F(Controls, TheMiddleButtonModeEndsByEscOrAReleaseAfterAMove)
{
    auto* control = Control(200, 150, {600, 600});
    UiTest::ShowForm(Form);
    UiTest::Idle();
    {
        // A single step is enough: the key arrives while the press is still inside the mode's loop
        // and ends it.
        UiTest::TLoopScript script({[&] { UiTest::Key(Qt::Key_Escape); }});
        UiTest::MouseDown(control, {50, 50}, Qt::MiddleButton);
        EXPECT_TRUE(script.Finished());
        EXPECT_FALSE(control->IsScrollingContent());
    }
    // Esc ended the mode with the button still down, so the release is sent before the next press.
    UiTest::MouseUp(control, {50, 50}, Qt::MiddleButton);
    {
        // The move of 70 pixels comes first on purpose: a release before any move would leave the
        // mode running, one after a move ends it.
        UiTest::TLoopScript script({[&] { UiTest::MouseMove(control, {120, 50}); },
                                    [&] { UiTest::MouseUp(control, {120, 50}, Qt::MiddleButton); }});
        UiTest::MouseDown(control, {50, 50}, Qt::MiddleButton);
        EXPECT_TRUE(script.Finished());
        EXPECT_FALSE(control->IsScrollingContent());
    }
    // Without a bar there is no mode.
    auto* plain = Control(200, 150, {10, 10});
    // The content of 10 x 10 needs no bar, so no loop is entered and the press returns by itself,
    // with no script to end it.
    UiTest::MouseDown(plain, {50, 50}, Qt::MiddleButton);
    EXPECT_FALSE(plain->IsScrollingContent());
    UiTest::MouseUp(plain, {50, 50}, Qt::MiddleButton);
}

TEST_F(Controls, AControlFreedInsideTheMiddleButtonMode)
{
    auto* control = Control(200, 150, {600, 600});
    UiTest::ShowForm(Form);
    UiTest::Idle();
    // The control goes while its own mode is still running further up the call stack, so the loop
    // has to notice and leave without touching it.
    UiTest::TLoopScript script({[&] { delete control; }});
    UiTest::MouseDown(control, {50, 50}, Qt::MiddleButton);
    EXPECT_TRUE(script.Finished());
    // The cursor goes back to the default even though the control that started the mode is no
    // longer there.
    EXPECT_EQ(Screen()->GetCursor(), crDefault);
}

// ------------------------------------------------------------ drag detection and the automatic drag

TEST_F(Controls, AnAutomaticDragBeginsOnceTheMouseLeavesThePressSquare)
{
    auto* control = Control(200, 150, {10, 10});
    // With the automatic drag a press waits inside the call until it is known to be a click or a
    // drag, so the moves have to come from a script.
    control->SetDragMode(dmAutomatic);
    UiTest::ShowForm(Form);
    UiTest::Idle();
    // Both start as the opposite of what is expected, so a step that did not run cannot pass for a
    // right answer.
    bool draggingAfterOnePixel = true, draggingAfterFive = false;
    UiTest::TLoopScript script({
        [&] { UiTest::MouseMove(control, {51, 50}); },
        [&] { draggingAfterOnePixel = control->Dragging(); },
        [&] { UiTest::MouseMove(control, {55, 50}); }, // the square's right edge lies outside it
    });
    UiTest::MouseDown(control, {50, 50});
    EXPECT_TRUE(script.Finished());
    // Asked once the press has returned: the drag starts as the detection ends, not while it
    // waits.
    draggingAfterFive = control->Dragging();
    EXPECT_FALSE(draggingAfterOnePixel);
    EXPECT_TRUE(draggingAfterFive);
    UiTest::MouseUp(control, {55, 50});
    EXPECT_FALSE(control->Dragging());
    // A release inside the square: a plain click, no drag.
    {
        // Two pixels off both ways lies inside the square, which reaches four pixels from the
        // press, so the wait ends as a click.
        UiTest::TLoopScript release({[&] { UiTest::MouseUp(control, {52, 52}); }});
        UiTest::MouseDown(control, {50, 50});
        EXPECT_TRUE(release.Finished());
        EXPECT_FALSE(control->Dragging());
    }
}

TEST_F(Controls, DragDetectionEndsByEscOrCaptureLoss)
{
    auto* control = Control(200, 150, {10, 10});
    control->SetDragMode(dmAutomatic);
    UiTest::ShowForm(Form);
    UiTest::Idle();
    int32_t escapes = 0;
    // Adds one for Esc and nothing for any other key, so the count is that of Esc alone.
    control->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) { escapes += key == VK_ESCAPE; };
    {
        UiTest::TLoopScript script({[&] { UiTest::Key(Qt::Key_Escape); }});
        UiTest::MouseDown(control, {50, 50});
        EXPECT_TRUE(script.Finished());
    }
    EXPECT_EQ(escapes, 1); // Esc ends the detection and still reaches the control
    EXPECT_FALSE(control->Dragging());
    // The button is still down after the detection has ended, so it is released before the next
    // press.
    UiTest::MouseUp(control, {50, 50});
    {
        // Losing the capture ends the wait. The move of 40 pixels would begin a drag if the
        // detection were still listening, and it must not.
        UiTest::TLoopScript script({[&] { ReleaseCapture(); }, [&] { UiTest::MouseMove(control, {90, 50}); }});
        UiTest::MouseDown(control, {50, 50});
        EXPECT_FALSE(control->Dragging());
    }
    UiTest::MouseUp(control, {90, 50});
    // A control freed while the detection waits ends it untouched.
    UiTest::TLoopScript freeing({[&] { delete control; }});
    // The delete runs inside the wait that this press started. The call has to come back without
    // using the control again.
    UiTest::MouseDown(control, {50, 50});
    EXPECT_TRUE(freeing.Finished());
    // With no control there is nothing to wait for, and the answer is the cancel at once.
    EXPECT_EQ(DetectMouseDrag(nullptr, {0, 0}), ddCancel);
}

// ------------------------------------------------------------ fonts and the system controller

namespace {

class TFontProbe : public IqaFontListener {
public:
    // Points to the list the control writes to as well, so the order among the control and its
    // listeners can be read from one place.
    std::vector<QString>* Log;
    QString Name;
    TFontProbe(std::vector<QString>* log, QString name) : Log(log), Name(std::move(name)) {}
    // The entry is the probe's name and the new size, such as a12, so both who was told and with
    // which font can be compared.
    void Changed(TObject*, TFont* font) override { Log->push_back(Name + QString::number(font->GetSize())); }
};

class TFontAwareControl : public TContentControl, public IqaFontChangeHandler {
    VELMIRA_CLASS(TFontAwareControl, TContentControl)

public:
    using TContentControl::TContentControl;
    using TContentControl::FontChanged;
    std::vector<QString> Log;
    // Declaring this name would hide the inherited FontChanged, which is what the
    // using-declaration above prevents.
    void FontChanged(TFont* font) override { Log.push_back(QStringLiteral("own") + QString::number(font->GetSize())); }
};

VELMIRA_CLASS_INFO(TFontAwareControl, table) {}

} // namespace

TEST_F(Controls, FontChangesReachTheControlThenItsListenersInOrder)
{
    auto* control = new TFontAwareControl(Form);
    control->SetParent(Form);
    TFontProbe first(&control->Log, QStringLiteral("a")), second(&control->Log, QStringLiteral("b"));
    control->AddFontListener(&first);
    control->AddFontListener(&second);
    control->AddFontListener(&first); // once only
    control->GetFont()->SetSize(12);
    // The control comes first, then the listeners in the order they were added. The second attempt
    // to add the first probe leaves no second entry.
    EXPECT_EQ(control->Log, (std::vector<QString>{QStringLiteral("own12"), QStringLiteral("a12"), QStringLiteral("b12")}));
    // One removal is enough although the probe was added twice, because the second time did
    // nothing.
    control->RemoveFontListener(&first);
    control->Log.clear();
    control->GetFont()->SetSize(9);
    EXPECT_EQ(control->Log, (std::vector<QString>{QStringLiteral("own9"), QStringLiteral("b9")}));
}

namespace {

// Names each change it hears with the value then in place.
class TChangeAwareControl : public TContentControl {
    VELMIRA_CLASS(TChangeAwareControl, TContentControl)

public:
    using TContentControl::TContentControl;
    std::vector<QString> Log;

protected:
    // Reads the value back from the control rather than from an argument, so the entry also proves
    // that the change was in place before the control was told.
    void ColorChanged() override { Log.push_back(QStringLiteral("colour %1").arg(GetColor())); }
    void TextChanged() override { Log.push_back(QStringLiteral("text ") + GetText()); }
    void VisibleChanged() override { Log.push_back(QStringLiteral("visible %1").arg(GetVisible())); }
};

VELMIRA_CLASS_INFO(TChangeAwareControl, table) {}

} // namespace

TEST_F(Controls, ColourTextAndVisibilityChangesReachTheControl)
{
    auto* control = new TChangeAwareControl(Form);
    control->SetParent(Form);
    struct Case {
        std::function<void()> Change;
        // Empty where the value set is the one already there: no change, nothing to tell.
        std::vector<QString> Heard;
    };
    // The order matters, as each change starts from what the one before left. The second red finds
    // the colour red already, and the last visible finds the control shown.
    const Case cases[] = {
        {[&] { control->SetColor(clRed); }, {QStringLiteral("colour %1").arg(clRed)}},
        {[&] { control->SetColor(clRed); }, {}},
        {[&] { control->SetText(QStringLiteral("Itens")); }, {QStringLiteral("text Itens")}},
        {[&] { control->SetVisible(false); }, {QStringLiteral("visible 0")}},
        {[&] { control->SetVisible(true); }, {QStringLiteral("visible 1")}},
        {[&] { control->SetVisible(true); }, {}},
    };
    for (const Case& c : cases) {
        // Cleared before each change, which also drops whatever was heard while the control was
        // made and placed.
        control->Log.clear();
        c.Change();
        EXPECT_EQ(control->Log, c.Heard);
    }
}

TEST_F(Controls, TheControlPublishesItsTouchSettingsAndHearsTheirGestures)
{
    // The properties are looked up by name in the class information, the way streams and designers
    // find them. The assertions stop the test before a missing one is used.
    const TPropInfo* touch = GetPropInfo(TqaControl::ClassInfo(), QStringLiteral("Touch"));
    ASSERT_NE(touch, nullptr);
    EXPECT_EQ(touch->Kind, tkClass);
    const TPropInfo* gesture = GetPropInfo(TqaControl::ClassInfo(), QStringLiteral("OnGesture"));
    ASSERT_NE(gesture, nullptr);
    EXPECT_EQ(gesture->Kind, tkMethod);

    TContentControl* control = Control(100, 80, {50, 50});
    UiTest::ShowForm(Form);
    // Allows panning alone; the gesture sent below has to be among the allowed ones to be heard.
    control->GetTouch()->SetInteractiveGestures({igPan});
    std::vector<int32_t> heard;
    control->OnGesture = [&](TObject*, const TGestureEventInfo& info, bool&) { heard.push_back(info.GestureID); };
    QPanGesture pan;
    // The gesture event keeps a pointer to this object, so it has to live until the event has been
    // sent.
    pan.setOffset(QPointF(5, 0));
    QGestureEvent event({&pan});
    // Delivered straight to the control's widget and handled before the call returns, so the list
    // can be checked at once.
    QApplication::sendEvent(control->Widget(), &event);
    EXPECT_EQ(heard, std::vector<int32_t>{igiPan});
}

TEST(SystemController, RunsTheWorkThreadsQueued)
{
    // Atomic, because the work is handed over in one thread and the result is read in another.
    std::atomic<bool> ran = false;
    // Queue does not wait for the work, so this thread can end and be joined before the work has
    // run.
    std::thread worker([&] { TThread::Queue(nullptr, [&] { ran = true; }); });
    worker.join();
    // No event loop is running here, so the message is sent by hand. Its handler runs the queued
    // work before the call returns.
    SendMessage(SystemController()->GetHandle(), WM_QASYNCHRONIZE);
    EXPECT_TRUE(ran);
}

TEST(LibraryCursors, EveryCursorIsAReadablePictureWithItsHotSpot)
{
    struct TCase {
        // The number under which the screen knows the cursor; the name below is that of the
        // resource holding its picture.
        TCursor Number;
        const char* Name;
        TPoint HotSpot;
    };
    // The numbers run from 2100 to 2115 without a gap. In a picture of 32 x 32 the hot spot (16,
    // 16) is the middle, (1, 1) lies at the upper left and (1, 30) at the lower left.
    const std::vector<TCase> cases = {
        {2100, "QA_DRAGCOPYCURSOR", {1, 1}},      {2101, "QA_FULLSCROLLCURSOR", {16, 16}},
        {2102, "QA_HORSCROLLCURSOR", {16, 16}},   {2103, "QA_VERSCROLLCURSOR", {16, 16}},
        {2104, "QA_UPSCROLLCURSOR", {16, 16}},    {2105, "QA_RIGHTSCROLLCURSOR", {16, 16}},
        {2106, "QA_DOWNSCROLLCURSOR", {16, 16}},  {2107, "QA_LEFTSCROLLCURSOR", {16, 16}},
        {2108, "QA_REMOVECURSOR", {1, 1}},        {2109, "QA_VERTSIZECURSOR", {16, 16}},
        {2110, "QA_HORZSIZECURSOR", {16, 16}},    {2111, "QA_MULTIDRAGCURSOR", {1, 1}},
        {2112, "QA_NODROPCURSOR", {16, 16}},      {2113, "QA_DRAGCURSOR", {1, 1}},
        {2114, "QA_COLORPICKERCURSOR", {1, 30}},  {2115, "QA_MULTIDRAGCOPYCURSOR", {1, 1}},
    };
    // The hand is the desktop's own, not a picture of the library's.
    EXPECT_EQ(Screen()->SystemCursor(-2099), std::optional<TCursor>(crHandPoint));
    // One cell of 36 pixels for each cursor: the picture's 32 and a margin of two on either side,
    // so 16 cursors make a sheet 576 wide.
    TBitmap sheet(int32_t(cases.size()) * 36, 36);
    sheet.SetPixelFormat(pf32bit);
    sheet.GetCanvas()->FillSolidRect(Rect(0, 0, sheet.GetWidth(), 36), RGB(0, 128, 128));
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        // Asserted, not just expected, because the lines below would otherwise work with a cursor
        // or a file that is not there.
        ASSERT_TRUE(Screen()->HasCursor(c.Number)) << c.Name;
        const auto file = FindResource(QString::fromLatin1(c.Name));
        ASSERT_TRUE(file.has_value()) << c.Name;
        // The screen holds the very bytes of the resource, so what is read from the file below is
        // also what the screen uses.
        EXPECT_EQ(Screen()->GetCursors(c.Number), *file);
        const TIcoReader reader(*file);
        ASSERT_TRUE(reader.IsCursor()) << c.Name;
        EXPECT_EQ((TPoint{reader.Entry(0).HotSpotX, reader.Entry(0).HotSpotY}), c.HotSpot) << c.Name;
        const TDib image = reader.Image(0);
        EXPECT_EQ(image.Width(), 32);
        // Some of it shows, and the corners away from the marks stay clear.
        int32_t shown = 0;
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                const uint32_t argb = image.PixelArgb(x, y);
                // The top byte of the pixel is its alpha; anything but 0 there shows.
                shown += (argb >> 24) != 0;
                // Only pixels that show are copied, so the sheet's own colour stands where the
                // cursor is clear. Cursor i starts at i * 36 + 2 across and 2 down.
                if (argb >> 24)
                    sheet.GetCanvas()->SetPixel(int32_t(i) * 36 + 2 + x, 2 + y, RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
            }
        EXPECT_GT(shown, 20) << c.Name;
        EXPECT_EQ(image.PixelArgb(31, 0) >> 24, 0u) << c.Name;
    }
    // Saved with the alpha ignored, so the file is opaque whatever the drawing above left in that
    // byte.
    sheet.GetDib().ToQImage(TDibAlpha::Ignored).save(TestOutput::FilePath(QStringLiteral("lnf-cursors.png")));
}

// ------------------------------------------------------------ a provided background

namespace {

// Its picture: yellow, red over the strip where the vertical bar stands.
class TPictureControl : public TContentControl, public IqaBackgroundBitmapProvider {
    VELMIRA_CLASS(TPictureControl, TContentControl)

public:
    explicit TPictureControl(TComponent* owner) : TContentControl(owner)
    {
        FPicture.SetPixelFormat(pf32bit);
        FPicture.SetSize(200, 150);
        FPicture.GetCanvas()->FillSolidRect(Rect(0, 0, 200, 150), clYellow);
        // The picture has the size of the control, so the red strip from 183 to 200 is exactly the
        // 17 pixels in which the vertical bar stands.
        FPicture.GetCanvas()->FillSolidRect(Rect(183, 0, 200, 150), clRed);
    }
    // Switches the picture off without taking the interface away: the provider is still there but
    // answers null.
    bool Provide = true;
    TBitmap* GetBitmap() override { return Provide ? &FPicture : nullptr; }
    TControl* GetControl() override { return this; }

private:
    // The control owns the picture and hands out a plain pointer, so the pointer is good no longer
    // than the control.
    TBitmap FPicture;
};

VELMIRA_CLASS_INFO(TPictureControl, table) {}

} // namespace

TEST_F(Controls, AProvidedPictureShowsUnderTheBarsToo)
{
    auto* control = new TPictureControl(Form);
    control->Content = {100, 600};
    control->SetBounds(5, 5, 200, 150);
    control->SetParent(Form);
    control->UpdateScrollBars();
    UiTest::ShowForm(Form);
    ASSERT_TRUE(control->GetVScrollBar()->GetVisible());
    control->Repaint();
    // The bar is a window of its own, so repainting the control does not stand for repainting the
    // bar.
    control->GetVScrollBar()->Repaint();
    EXPECT_EQ(UiTest::PixelColor(UiTest::Grab(control), 50, 50), clYellow);
    // The bar shows its part of the picture, not itself.
    const QImage bar = UiTest::Grab(control->GetVScrollBar());
    // y = 8 falls in the upper arrow button and y = 70 further down the bar. Red in both shows
    // that none of the bar's parts is drawn over the picture.
    EXPECT_EQ(UiTest::PixelColor(bar, 8, 8), clRed);
    EXPECT_EQ(UiTest::PixelColor(bar, 8, 70), clRed);
    // Without a picture the bar draws itself.
    control->Provide = false;
    control->GetVScrollBar()->Repaint();
    // Expects no particular colour, just not the picture's, because how the bar looks depends on
    // the look and feel.
    EXPECT_NE(UiTest::PixelColor(UiTest::Grab(control->GetVScrollBar()), 8, 70), clRed);
}

namespace {

// A popup component of its own: F2 is its shortcut.
class TPopupProbe : public TComponent, public IqaPopupMenu {
public:
    explicit TPopupProbe(TComponent* owner) : TComponent(owner) {}
    std::vector<TPoint> Shown;
    int32_t ShortCuts = 0;
    // True means the key was taken and goes no further; the key's code is in the message's WParam.
    bool IsShortCut(const TMessage& message) override
    {
        if (message.WParam != VK_F2)
            return false;
        ++ShortCuts;
        return true;
    }
    void Popup(int32_t x, int32_t y) override { Shown.push_back({x, y}); }
};

// A hand over the left half, the user's cursor elsewhere; and told of
// translations, the first one told freeing another control.
class TCursorControl : public TContentControl {
public:
    explicit TCursorControl(TComponent* owner) : TContentControl(owner) {}
    int32_t Translations = 0;
    TControl* FreeOnTranslation = nullptr;
    void TranslationChanged() override
    {
        ++Translations;
        // The pointer is emptied before the delete runs, so a later notification finds null and
        // does not free the same control twice.
        delete std::exchange(FreeOnTranslation, nullptr);
    }

protected:
    TCursor GetCurrentCursor(int32_t x, int32_t y) override
    {
        // x = 50 already belongs to the right half, where the inherited answer gives the cursor
        // the user set.
        return x < 50 ? crHandPoint : TContentControl::GetCurrentCursor(x, y);
    }
};

} // namespace

TEST_F(Controls, PopupComponentsOfTheLibrary)
{
    auto* outer = Control(200, 150, {10, 10});
    // Has no popup of its own, so a shortcut it is given can be answered only by the control
    // around it.
    auto* inner = new TContentControl(Form);
    inner->SetBounds(5, 5, 50, 50);
    inner->SetParent(outer);
    auto* popup = new TPopupProbe(Form);
    outer->SetPopupMenu(popup);
    EXPECT_EQ(outer->GetPopupMenuComponent(), popup);
    // The popup is a component that implements the library's interface, which this getter does not
    // give out; the one above does.
    EXPECT_EQ(outer->GetPopupMenu(), nullptr);
    // The keyboard's menu key: at the top left corner; a click: where it was.
    EXPECT_EQ(outer->Perform(WM_CONTEXTMENU, 0, PointToLParam({-1, -1})), 1);
    outer->Perform(WM_CONTEXTMENU, 0, PointToLParam({300, 200}));
    // The pair (-1, -1) stands for the keyboard and becomes the client's upper left corner on the
    // screen. Any other point is taken as it came.
    EXPECT_EQ(popup->Shown, (std::vector<TPoint>{outer->ClientToScreen({0, 0}), {300, 200}}));
    // A parent's shortcut is taken before the key goes on, also by a child.
    EXPECT_EQ(inner->Perform(CN_KEYDOWN, VK_F2), 1);
    // The system-key message goes the same way, so the shortcut also works with Alt held down.
    EXPECT_EQ(inner->Perform(CN_SYSKEYDOWN, VK_F2), 1);
    EXPECT_EQ(popup->ShortCuts, 2);
    EXPECT_EQ(inner->Perform(CN_KEYDOWN, VK_F3), 0);
    // Anything else is no popup; a freed popup is forgotten.
    outer->SetPopupMenu(new TComponent(Form));
    // The component given does not implement the popup interface, and asking for the popup gives
    // null instead of failing.
    EXPECT_EQ(outer->GetPopupMenuComponent(), nullptr);
    outer->SetPopupMenu(popup);
    delete popup;
    EXPECT_EQ(outer->GetPopupMenuComponent(), nullptr);
    // With the popup gone the message is answered 0, that is, not handled.
    EXPECT_EQ(outer->Perform(WM_CONTEXTMENU, 0, PointToLParam({-1, -1})), 0);
}

TEST_F(Controls, TheCurrentCursorLeavesTheUsersCursorTheDefault)
{
    auto* control = new TCursorControl(Form);
    control->SetBounds(5, 5, 100, 100);
    control->SetParent(Form);
    // The position is packed into the message, so the pointer itself need not move.
    control->Perform(WM_MOUSEMOVE, 0, MakeLParam(10, 10));
    EXPECT_EQ(control->GetCursor(), crHandPoint);
    control->Perform(WM_MOUSEMOVE, 0, MakeLParam(80, 10));
    // Out of the left half the default is back, so the hand was shown without being kept as the
    // user's choice.
    EXPECT_EQ(control->GetCursor(), crDefault);
    control->SetCursor(crCross);
    control->Perform(WM_MOUSEMOVE, 0, MakeLParam(10, 10));
    control->Perform(WM_MOUSEMOVE, 0, MakeLParam(80, 10));
    // The control passed over the hand and back since the cross was set, and the cross survived
    // it.
    EXPECT_EQ(control->GetCursor(), crCross);
}

TEST_F(Controls, TranslationsReachEveryLivingControl)
{
    auto* first = new TCursorControl(Form);
    auto* second = new TCursorControl(Form);
    // Neither control has a parent or has been shown: being alive is enough to be told.
    qeResourceStringsRepository()->NotifyListeners();
    EXPECT_EQ(first->Translations, 1);
    EXPECT_EQ(second->Translations, 1);
    // A control freed by an earlier one's handler is not told.
    first->FreeOnTranslation = second;
    qeResourceStringsRepository()->NotifyListeners();
    // The first control was told and freed the second while the round was still going on, so the
    // round must not go by a list that still holds the freed one.
    EXPECT_EQ(first->Translations, 2);
    delete first;
    // Both controls are gone. The call is here to show that nothing of them is still listed.
    qeResourceStringsRepository()->NotifyListeners();
}

TEST_F(Controls, TheActiveCanvasBeforeAndWithAWindow)
{
    auto* control = Control(100, 100, {10, 10});
    control->HandleNeeded();
    EXPECT_EQ(control->GetActiveCanvas(), control->Canvas());
    control->DestroyHandle();
    ASSERT_FALSE(control->HandleAllocated());
    // Without a window there is no canvas of the control's own to draw on, so it gets one for the
    // screen.
    TqaCanvas* screen = control->GetActiveCanvas();
    EXPECT_NE(dynamic_cast<TqaScreenCanvas*>(screen), nullptr);
    // The same object again: it is kept for the control and not made anew at each call.
    EXPECT_EQ(control->GetActiveCanvas(), screen);
    // Usable at once: a control without a window measures and draws on it.
    ASSERT_NE(screen->GetCanvas(), nullptr);
    // A width above 0 shows that the canvas has a font to measure with, not just that it exists.
    EXPECT_GT(screen->GetCanvas()->TextWidth(QStringLiteral("W")), 0);
    screen->FillRect(Rect(0, 0, 4, 4), clRed);
    EXPECT_EQ(screen->GetCanvas()->GetPixel(1, 1), clRed);
    control->HandleNeeded();
    // Once there is a window again the control goes back to its own canvas.
    EXPECT_EQ(control->GetActiveCanvas(), control->Canvas());
}

TEST_F(Controls, BarsAndGripStayAboveTheOtherChildren)
{
    auto* control = Control(200, 150, {300, 300});
    // Added when the bars and the grip were already there, so by the usual order it would lie
    // above them.
    auto* panel = new TPanel(Form);
    panel->SetBounds(0, 0, 50, 50);
    panel->SetParent(control);
    control->UpdateScrollBars();
    const auto topThree = [&] {
        // Children are listed from the bottom up, so the last three are the topmost.
        std::vector<TControl*> top;
        for (int32_t i = control->GetControlCount() - 3; i < control->GetControlCount(); ++i)
            top.push_back(control->GetControl(i));
        return top;
    };
    const std::vector<TControl*> internal = {control->GetHScrollBar(), control->GetVScrollBar(),
                                             control->GetSizeGrip()};
    EXPECT_EQ(topThree(), internal);
    // Sent to the back, a bar comes to the top all the same.
    control->GetVScrollBar()->SendToBack();
    control->GetSizeGrip()->SendToBack();
    // The order among the three holds as well: the grip is last, above both bars.
    EXPECT_EQ(control->GetControl(control->GetControlCount() - 1), control->GetSizeGrip());
    // The panel is the only child that is not the control's own, so it is left at the bottom.
    EXPECT_EQ(control->GetControl(0), panel);
}

// A bar's or the grip's window hidden behind the control's back (by the
// window system, or a hand on the window itself) shows again at the
// control's next paint; a bar the control hides stays hidden.
TEST_F(Controls, APaintShowsTheVisibleBarsAndGripAgain)
{
    UiTest::ShowForm(Form);
    // 300 across needs the horizontal bar and 100 down fits beside it, so one bar shows and the
    // vertical bar and the grip are hidden.
    auto* control = Control(200, 150, {300, 100});
    control->UpdateScrollBars();
    ASSERT_TRUE(control->GetHScrollBar()->GetVisible());
    ASSERT_FALSE(control->GetVScrollBar()->GetVisible());
    const std::vector<TWinControl*> internal = {control->GetHScrollBar(), control->GetVScrollBar(),
                                                control->GetSizeGrip()};
    // Hides the windows themselves, past the control, so the control still holds its horizontal
    // bar to be visible.
    for (TWinControl* window : internal)
        window->Widget()->hide();
    control->Repaint();
    UiTest::ProcessEvents();
    EXPECT_TRUE(control->GetHScrollBar()->Widget()->isVisible());
    EXPECT_FALSE(control->GetVScrollBar()->Widget()->isVisible());
    // The grip belongs to the corner between two bars. With one of them hidden the paint must not
    // bring it back.
    EXPECT_FALSE(control->GetSizeGrip()->Widget()->isVisible());
}

namespace {

// A control that may refuse drags between controls.
class TRefusingControl : public TContentControl {
public:
    explicit TRefusingControl(TComponent* owner) : TContentControl(owner) {}
    bool Refuse = false;
    // Kept so that a test can look at its class during the drag; it is not freed here.
    TDragObject* Started = nullptr;

protected:
    bool StartDrag(TDragObject* dragObject) override
    {
        Started = dragObject;
        // False refuses the drag, and the drag then ends before it has got anywhere.
        return !Refuse;
    }
};

// A drag source and a panel beside it to drop on.
std::pair<TRefusingControl*, TPanel*> SourceBesideTarget(TForm* form)
{
    auto* source = new TRefusingControl(form);
    source->SetBounds(5, 5, 100, 100);
    source->SetParent(form);
    auto* target = new TPanel(form);
    // The source spans 5 to 105 across, so at 150 the two do not touch and a point belongs to one
    // or the other.
    target->SetBounds(150, 5, 100, 100);
    target->SetParent(form);
    return {source, target};
}

} // namespace

TEST_F(Controls, ADragBetweenControlsCopiesWithCtrlOverAnAcceptingTarget)
{
    const auto placed = SourceBesideTarget(Form);
    TRefusingControl* source = placed.first;
    TPanel* target = placed.second;
    target->OnDragOver = [](TObject*, TObject*, int32_t, int32_t, TDragState, bool& accept) { accept = true; };
    UiTest::ShowForm(Form);
    const TPoint overTarget = target->ClientToScreen({50, 50});
    // During a drag the moves go to the source wherever the pointer is, so a point over the target
    // is turned into the source's own coordinates, even where these lie outside it.
    const auto moveTo = [&](const TPoint& screen) {
        source->Perform(WM_MOUSEMOVE, 0, PointToLParam(source->ScreenToClient(screen)));
    };
    // Set before the drag begins, because the drag starts from where the pointer is. The first
    // cursor checked is therefore already the one over the target.
    SetCursorPos(overTarget);
    RecordInputState({ssCtrl});
    source->BeginDrag(true);
    ASSERT_TRUE(source->Dragging());
    // Shows that the control made the library's own drag object and not a plain one of the
    // platform.
    EXPECT_NE(dynamic_cast<TqaDragControlObject*>(source->Started), nullptr);
    EXPECT_EQ(Screen()->GetCursor(), crqaDragCopy);
    // Without Ctrl the control's drag cursor; over nothing that accepts, none.
    RecordInputState({});
    moveTo(overTarget);
    EXPECT_EQ(Screen()->GetCursor(), crDrag);
    moveTo(source->ClientToScreen({50, 50}));
    // The source has no handler that accepts, so over itself nothing can be dropped.
    EXPECT_EQ(Screen()->GetCursor(), crNoDrop);
    source->EndDrag(false);
    // A control that refuses ends the drag at once.
    source->Refuse = true;
    // Starts as something other than null, so the null at the end proves that the event was raised
    // and named no target.
    TObject* ended = source;
    source->OnEndDrag = [&](TObject*, TObject* to, int32_t, int32_t) { ended = to; };
    source->BeginDrag(true);
    EXPECT_FALSE(source->Dragging());
    EXPECT_EQ(ended, nullptr);
}

TEST_F(Controls, AControlFreedWhileDraggingEndsItsDragFirst)
{
    struct Case {
        const char* where;
        bool overTarget;
    };
    for (const Case& c : {Case{"over a target", true}, Case{"over nothing", false}}) {
        SCOPED_TRACE(c.where);
        const auto [source, target] = SourceBesideTarget(Form);
        std::vector<TDragState> states;
        // What the handlers are given is still the control of its own class.
        const TRefusingControl* leftBy = nullptr;
        target->OnDragOver = [&](TObject*, TObject* from, int32_t, int32_t, TDragState state, bool& accept) {
            states.push_back(state);
            if (state == dsDragLeave)
                leftBy = dynamic_cast<TRefusingControl*>(from);
            accept = true;
        };
        UiTest::ShowForm(Form);
        bool ended = false;
        const TRefusingControl* endedBy = nullptr;
        source->OnEndDrag = [&](TObject* sender, TObject* to, int32_t, int32_t) {
            // True only if the event named no target, which is how a drag that was broken off
            // ends.
            ended = to == nullptr;
            endedBy = dynamic_cast<TRefusingControl*>(sender);
        };
        SetCursorPos(source->ClientToScreen({50, 50}));
        source->BeginDrag(true);
        ASSERT_TRUE(source->Dragging());
        const TPoint to = c.overTarget ? target->ClientToScreen({50, 50}) : source->ClientToScreen({60, 60});
        source->Perform(WM_MOUSEMOVE, 0, PointToLParam(source->ScreenToClient(to)));
        // The target hears of the drag only when the pointer was brought over it, so the two cases
        // really differ.
        ASSERT_EQ(states.empty(), !c.overTarget);
        // The address is kept for comparing alone; after the delete it is not followed.
        const TRefusingControl* freed = source;
        delete source;
        // The target took its feedback down and the source heard the drag end.
        if (c.overTarget) {
            // Leaving is the last thing the target hears, so whatever it drew for the drag can go.
            EXPECT_EQ(states.back(), dsDragLeave);
            EXPECT_EQ(leftBy, freed);
        }
        EXPECT_TRUE(ended);
        EXPECT_EQ(endedBy, freed);
        // No drag is left behind in the program that would still point to the freed source.
        EXPECT_EQ(DragObject(), nullptr);
        // Frees the target too, as its handler refers to variables of this round and the next
        // round places a new pair.
        delete target;
    }
}

namespace {

// Drags between controls show a picture of its own: a lime field on the
// picture's transparent colour, one pixel of which shows round it.
class TPictureDragControl : public TContentControl {
public:
    using TContentControl::TContentControl;
    // Read when a drag begins, so a test can change it between two drags; a size of 0 x 0 stands
    // for no picture.
    TSize PictureSize{20, 10};
    int32_t ListsFreed = 0;

protected:
    // Counts the lists freed.
    class TCountedList : public TqaDragImageList {
    public:
        explicit TCountedList(int32_t& freed) : TqaDragImageList(nullptr), FFreed(freed) {}
        ~TCountedList() override { ++FFreed; }

    private:
        // Refers to the counter inside the control, so the list must be freed before the control
        // is.
        int32_t& FFreed;
    };

    bool HasDragImages() override { return true; }
    TSize GetDragImagesSize() override { return PictureSize; }
    void DrawDragImage(TqaCanvas* canvas, const TRect& r) override
    {
        // The whole rectangle takes the transparent colour first; the lime then goes over all but
        // the outermost pixel on each side.
        canvas->FillRect(r, clFuchsia);
        canvas->FillRect(RectInflateBy(r, -1, -1, -1, -1), clLime);
    }
    std::unique_ptr<TDragImageList> CreateDragImages() override
    {
        // Hands over a new list each time; the counter shows when the drag has freed it.
        return std::make_unique<TCountedList>(ListsFreed);
    }
};

} // namespace

TEST_F(Controls, ADragBetweenControlsShowsTheControlsPictureUnderThePointer)
{
    auto* source = new TPictureDragControl(Form);
    source->SetBounds(5, 5, 100, 100);
    source->SetParent(Form);
    auto* plain = Control(60, 40, {10, 10});
    UiTest::ShowForm(Form);
    // Only the control that says it has drag images carries the flag that lets the platform show
    // them.
    EXPECT_TRUE(source->GetControlStyle().Contains(csDisplayDragImage));
    EXPECT_FALSE(plain->GetControlStyle().Contains(csDisplayDragImage));
    EXPECT_EQ(plain->GetDragImages(), nullptr);

    const TPoint start = source->ClientToScreen({50, 50});
    SetCursorPos(start);
    source->BeginDrag(true);
    // Asked for while the drag runs; the list is made for the drag and goes with it.
    TDragImageList* images = source->GetDragImages();
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->GetCount(), 1);
    EXPECT_EQ(images->GetWidth(), 20);
    EXPECT_EQ(images->GetHeight(), 10);
    QWidget* window = images->DragWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // The hot spot is the picture's corner.
    EXPECT_EQ(window->geometry(), QRect(start.X, start.Y, 20, 10));
    const QImage shown = window->grab().toImage();
    // Lime and Qt's green are the same colour, so the middle of the window shows the field the
    // control drew.
    EXPECT_EQ(shown.pixelColor(10, 5), QColor(Qt::green));
    // Without a compositing manager the transparent part is cut out by the window's mask: the
    // corner pixel has the transparent colour and is missing, the middle is there.
    if (!CompositingManagerRunning()) {
        EXPECT_FALSE(window->mask().contains(QPoint(0, 0)));
        EXPECT_TRUE(window->mask().contains(QPoint(10, 5)));
    }
    source->Perform(WM_MOUSEMOVE, 0, PointToLParam({70, 60}));
    // The press was at (50, 50) and the pointer is now at (70, 60), so the window has moved 20
    // across and 10 down with it.
    EXPECT_EQ(window->pos(), QPoint(start.X + 20, start.Y + 10));
    source->EndDrag(false);
    // The end of the drag frees its list, once.
    EXPECT_EQ(source->ListsFreed, 1);

    // A picture without a size shows nothing.
    source->PictureSize = {0, 0};
    source->BeginDrag(true);
    ASSERT_TRUE(source->Dragging());
    // The drag itself goes on without a picture; just the list is missing.
    EXPECT_EQ(source->GetDragImages(), nullptr);
    source->EndDrag(false);
}

namespace {

class TSeeThroughControl : public TContentControl, public IqaTransparentControl {
public:
    explicit TSeeThroughControl(TComponent* owner, bool transparent)
        : TContentControl(owner), FTransparent(transparent)
    {
    }
    // Tells the parent whether it shows through this control, and so whether this control has to
    // be painted again with it.
    bool IsTransparent() override { return FTransparent; }

private:
    bool FTransparent;
};

} // namespace

TEST_F(Controls, InvalidationsReachTheParentsAndTheSeeThroughChildren)
{
    auto* outer = Control(200, 150, {10, 10});
    auto* clear = new TSeeThroughControl(Form, true);
    auto* solid = new TSeeThroughControl(Form, false);
    for (TControl* child : {static_cast<TControl*>(clear), static_cast<TControl*>(solid)}) {
        child->SetBounds(5, 5, 40, 40);
        child->SetParent(outer);
    }
    outer->Invalidations.clear();
    clear->Invalidate();
    // The WParam of 1 marks the message as coming from a child, unlike the 0 of a control's own
    // invalidation.
    EXPECT_EQ(outer->Invalidations, std::vector<uintptr_t>{1}); // told that a child changed
    clear->Invalidations.clear();
    solid->Invalidations.clear();
    outer->Invalidate();
    // By default an invalidation goes up to the parent but not down to the children, not even to
    // one that is see-through.
    EXPECT_TRUE(clear->Invalidations.empty());
    outer->FullInvalidate = true;
    outer->Invalidate();
    // Now the see-through child is invalidated too, and with 0, as for itself. The solid one hides
    // the parent behind it and is left alone.
    EXPECT_EQ(clear->Invalidations, std::vector<uintptr_t>{0});
    EXPECT_TRUE(solid->Invalidations.empty());
    // Without a window nobody hears of it.
    outer->Invalidations.clear();
    clear->DestroyHandle();
    clear->Invalidate();
    EXPECT_TRUE(outer->Invalidations.empty());
}

TEST_F(Controls, TheDesignerLetsAPressedOrDraggingControlHaveTheMouse)
{
    auto* control = new TDraggingControl(Form);
    control->SetBounds(5, 5, 200, 150);
    control->SetParent(Form);
    UiTest::ShowForm(Form);
    // 0 leaves the mouse to the designer, which then selects or moves the control.
    EXPECT_EQ(control->Perform(CM_DESIGNHITTEST, 0, PointToLParam({10, 10})), 0);
    UiTest::MouseDown(control, {10, 10});
    // The button is down on the control, so it answers 1 and keeps the mouse until the release.
    EXPECT_EQ(control->Perform(CM_DESIGNHITTEST, 0, PointToLParam({10, 10})), 1);
    UiTest::MouseUp(control, {10, 10});
    EXPECT_EQ(control->Perform(CM_DESIGNHITTEST, 0, PointToLParam({10, 10})), 0);
    // A bar always works in the designer.
    EXPECT_EQ(control->GetVScrollBar()->Perform(CM_DESIGNHITTEST), 1);
}

TEST_F(Controls, ClicksFocusPostedMovesAndRepaintsWithChildren)
{
    auto* control = Control(200, 150, {10, 10});
    auto* child = new TContentControl(Form);
    child->SetBounds(5, 5, 40, 40);
    child->SetParent(control);
    UiTest::ShowForm(Form);
    // A release still clicks without automatic drag, or near the press.
    control->Perform(WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(10, 10));
    control->Perform(WM_RBUTTONUP, 0, MakeLParam(10, 10));
    // Without the automatic drag the distance does not matter: 90 pixels from the press still
    // counts as a click.
    EXPECT_TRUE(control->AcceptMousePosForClick(100, 100));
    control->SetDragMode(dmAutomatic);
    // Now the press at (10, 10) has its square: four pixels away still clicks, five do not.
    EXPECT_TRUE(control->AcceptMousePosForClick(14, 10));
    EXPECT_FALSE(control->AcceptMousePosForClick(15, 10));
    // Focus needs the form too.
    EXPECT_TRUE(control->CanFocusEx());
    // The control itself stays enabled; the form around it is what keeps it from being focused.
    Form->SetEnabled(false);
    EXPECT_FALSE(control->CanFocusEx());
    Form->SetEnabled(true);
    // Its bars and grip are its own, the child is not.
    EXPECT_TRUE(control->IsInternalControl(control->GetHScrollBar()));
    EXPECT_TRUE(control->IsInternalControl(control->GetSizeGrip()));
    EXPECT_FALSE(control->IsInternalControl(child));
    EXPECT_FALSE(control->IsInternalControl(nullptr));
    // A posted move arrives, unless someone holds the mouse.
    std::vector<TPoint> moves;
    control->OnMouseMove = [&](TObject*, TShiftState, int32_t x, int32_t y) { moves.push_back({x, y}); };
    // The child holds the mouse while the first move is posted, so that move is dropped.
    SetCaptureControl(child);
    control->PostMouseMove({7, 8});
    SetCaptureControl(nullptr);
    // Both posts come before the event loop runs, when nobody holds the mouse any more. The first
    // is missing all the same, so what counts is who held the mouse at the posting.
    control->PostMouseMove({9, 4});
    UiTest::Idle();
    EXPECT_EQ(moves, (std::vector<TPoint>{TPoint{9, 4}}));
    // Invalidated and painted with every window inside.
    UiTest::Idle();
    // The earlier counts are noted because showing the form has painted both controls already.
    const int32_t paints = control->Paints, childPaints = child->Paints;
    control->InvalidateWithChildren();
    control->UpdateWithChildren();
    // More than before is all that is asked, since the number of paints for one update is not
    // fixed.
    EXPECT_GT(control->Paints, paints);
    EXPECT_GT(child->Paints, childPaints);
}

TEST_F(Controls, GalleryOfEveryLookWithHotAndPressedParts)
{
    // One control per look side by side: both bars and the grip, the
    // vertical bar's down arrow hot, the horizontal bar's thumb pressed.
    struct TLook {
        TqaLookAndFeelKind Kind;
        const char* Skin;
    };
    const std::vector<TLook> looks = {
        {lfFlat, ""}, {lfStandard, ""}, {lfUltraFlat, ""}, {lfOffice11, ""}, {lfUltraFlat, "Native"}};
    UiTest::ShowForm(Form);
    // Each look has a cell of 170 x 130: the control's 160 x 120 and a margin of five on every
    // side.
    QImage gallery(170 * int(looks.size()), 130, QImage::Format_RGB32);
    // A colour chosen to stand out, so a gap or a control that was not drawn is seen at once in
    // the picture.
    gallery.fill(Qt::magenta);
    QPainter painter(&gallery);
    for (size_t i = 0; i < looks.size(); ++i) {
        auto* control = new TContentControl(Form);
        // Far more than fits into 160 x 120, so both bars and the grip are there in every look.
        control->Content = {400, 400};
        control->SetBorderStyle(qacbsDefault);
        control->GetLookAndFeel()->SetKind(looks[i].Kind);
        control->GetLookAndFeel()->SetSkinName(QString::fromLatin1(looks[i].Skin));
        control->SetBounds(5, 5, 160, 120);
        control->SetParent(Form);
        control->UpdateScrollBars();
        TqaControlScrollBar* v = control->GetVScrollBar();
        TqaControlScrollBar* h = control->GetHScrollBar();
        // Eight pixels from the bottom lies inside the down arrow, which takes the last 17, so
        // that arrow becomes the hot part.
        UiTest::MouseMove(v, {8, v->GetHeight() - 8});
        // The left arrow takes the first 17 pixels and the position is 0, so the thumb begins
        // right behind it and x = 25 hits it.
        UiTest::MouseDown(h, {25, 8});
        UiTest::ProcessEvents();
        EXPECT_EQ(h->GetState().PressedPart, sbpThumbnail) << i;
        // The control and its bars are separate windows; each is repainted so that the picture
        // shows the hot and the pressed state.
        control->Repaint();
        v->Repaint();
        h->Repaint();
        painter.drawImage(int(i) * 170 + 5, 5, UiTest::Grab(control));
        // Released before the control is freed, so that no press is left open for the next look.
        UiTest::MouseUp(h, {25, 8});
        delete control;
    }
    // The painter has to be done with the image before it is saved.
    painter.end();
    EXPECT_TRUE(gallery.save(TestOutput::FilePath(QStringLiteral("lnf-control-gallery.png"))));
}
