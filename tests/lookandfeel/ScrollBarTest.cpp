// The painted scroll bar: layout of arrows and thumb, hit tests, part
// states, parameters and their refusals, stepping through OnScroll, the
// repeat timer, the thumb drag and its snap-back zone, the ends of a press,
// streams with values out of range, and screenshots in two looks.

#include "lookandfeel/qaScrollBar.h"
#include "tests/support/ui/UiHarness.h"

#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Forms.h"
#include "platform/ui/SizeConstraints.h"

#include <gtest/gtest.h>

namespace {

// A bar that records what it reports and lets the test tick its timer.
class TRecordingScrollBar : public TqaScrollBar {
    VELMIRA_CLASS(TRecordingScrollBar, TqaScrollBar)

public:
    using TqaScrollBar::TqaScrollBar;
    // The code and position of each step as they stand before the base class runs OnScroll, so a
    // handler that moves the position does not alter what is recorded here.
    std::vector<std::pair<TScrollCode, int32_t>> Reported;
    int32_t Changes = 0;
    // "message" for each CM_CHANGED, "event" for each OnChange, in order.
    std::vector<std::string> ChangeOrder;

    // Calls the timer handler directly, whether or not the timer is enabled. Tests can thus step
    // the repeat without waiting, and can also deliver a tick after the press has ended.
    void Tick() { TimerTick(this); }
    bool TimerRunning() const { return Timer()->GetEnabled(); }
    uint32_t TimerInterval() const { return Timer()->GetInterval(); }
    std::vector<TScrollCode> Codes() const
    {
        std::vector<TScrollCode> codes;
        for (const auto& [code, position] : Reported)
            codes.push_back(code);
        return codes;
    }

protected:
    void WndProc(TMessage& message) override
    {
        // The parameter is compared with the TControl pointer, so a CM_CHANGED sent on behalf of
        // another control is not counted. Noting it before the inherited handler runs keeps the
        // order against OnChange true.
        if (message.Msg == CM_CHANGED && message.LParam == PointerToParam(static_cast<TControl*>(this)))
            ChangeOrder.emplace_back("message");
        TqaScrollBar::WndProc(message);
    }
    void Scroll(TScrollCode code, int32_t& position) override
    {
        // This has to come before the inherited call: position is a reference, and OnScroll may
        // rewrite it there.
        Reported.emplace_back(code, position);
        TqaScrollBar::Scroll(code, position);
    }
    void Change() override
    {
        ++Changes;
        TqaScrollBar::Change();
    }
};

VELMIRA_CLASS_INFO(TRecordingScrollBar, table) {}

// App must stay declared before Form, because members are initialised in that order and Form is
// created through App.
struct ScrollBars : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();

    TRecordingScrollBar* Bar(TScrollBarKind kind, int32_t width, int32_t height)
    {
        auto* bar = new TRecordingScrollBar(Form);
        // The kind goes first because changing it swaps width and height. Set after the bounds,
        // sbVertical would turn a requested 17 x 121 into 121 x 17.
        bar->SetKind(kind);
        bar->SetBounds(10, 10, width, height);
        bar->SetParent(Form);
        return bar;
    }
};

} // namespace

TEST_F(ScrollBars, DefaultsLayoutAndTheThumb)
{
    auto* fresh = new TqaScrollBar(Form);
    EXPECT_EQ(fresh->GetKind(), sbHorizontal);
    EXPECT_EQ(fresh->GetWidth(), 121);
    EXPECT_EQ(fresh->GetHeight(), 17);
    EXPECT_EQ(fresh->GetMax(), 100);
    EXPECT_EQ(fresh->GetPosition(), 0);
    struct TCase {
        TScrollBarKind Kind;
        // Page comes before Position here, while SetScrollParams takes the position before the
        // page. The calls below reorder them.
        int32_t Width, Height, Min, Max, Page, Position;
        TRect First, Last, Thumb;
    };
    // Along its axis the track is the bar less two 17-pixel arrows, and the thumb moves over what
    // the thumb itself leaves free. With 234 pixels, the track is 200 and a 20-pixel thumb leaves
    // 180. A page of 10 in 0 to 100 makes 91 the last reachable position, so there the thumb
    // starts at 17 + 180 = 197. The vertical case from -50 to 50 has 121 - 34 - 17 = 70 free
    // pixels, and at Max its thumb starts at 17 + 70 = 87.
    const std::vector<TCase> cases = {
        // Arrows at most half the bar; no room for a thumb.
        {sbVertical, 17, 20, 0, 100, 0, 0, Rect(0, 0, 17, 10), Rect(0, 10, 17, 20), TRect()},
        // A page of 10 of 101 on a 200-pixel track: MulDiv(10, 200, 101) = 20.
        {sbHorizontal, 234, 17, 0, 100, 10, 0, Rect(0, 0, 17, 17), Rect(217, 0, 234, 17), Rect(17, 0, 37, 17)},
        {sbHorizontal, 234, 17, 0, 100, 10, 91, Rect(0, 0, 17, 17), Rect(217, 0, 234, 17), Rect(197, 0, 217, 17)},
        // Without a page the thumb is the system's 17 pixels: 17 + MulDiv(70, 50, 100).
        {sbHorizontal, 121, 17, 0, 100, 0, 50, Rect(0, 0, 17, 17), Rect(104, 0, 121, 17), Rect(52, 0, 69, 17)},
        {sbVertical, 17, 121, -50, 50, 0, 50, Rect(0, 0, 17, 17), Rect(0, 104, 17, 121), Rect(0, 87, 17, 104)},
        // A page over a tiny range: the thumb keeps the painter's minimum.
        {sbHorizontal, 234, 17, 0, 100000, 1, 0, Rect(0, 0, 17, 17), Rect(217, 0, 234, 17), Rect(17, 0, 25, 17)},
        // Min equal to Max: no thumb with a page.
        {sbHorizontal, 234, 17, 5, 5, 0, 5, Rect(0, 0, 17, 17), Rect(217, 0, 234, 17), Rect(17, 0, 34, 17)},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        TRecordingScrollBar* bar = Bar(c.Kind, c.Width, c.Height);
        bar->SetScrollParams(c.Min, c.Max, c.Position, c.Page);
        TqaScrollBarViewInfo* info = bar->GetViewInfo();
        EXPECT_EQ(info->GetTopLeftArrowRect(), c.First) << "case " << i;
        EXPECT_EQ(info->GetBottomRightArrowRect(), c.Last) << "case " << i;
        EXPECT_EQ(info->GetThumbnailRect(), c.Thumb) << "case " << i;
        // The 20-pixel bar has no thumb, so there are no page areas to bound and no position to
        // read back from it.
        if (!c.Thumb.IsEmpty()) {
            // The page areas run from the arrows to the thumb.
            const bool horizontal = c.Kind == sbHorizontal;
            // Across the bar a page area spans the full thickness; along it, the thumb's edge is
            // the limit. For the thumb at 197 to 217, page up ends at (197, 17) and page down
            // starts at (217, 0), which is also where the last arrow begins.
            const TPoint pageUpEnd = horizontal ? TPoint{c.Thumb.Left, c.Height} : TPoint{c.Width, c.Thumb.Top};
            const TPoint pageDownStart = horizontal ? TPoint{c.Thumb.Right, 0} : TPoint{0, c.Thumb.Bottom};
            EXPECT_EQ(info->GetPageUpRect().BottomRight(), pageUpEnd) << "case " << i;
            EXPECT_EQ(info->GetPageDownRect().TopLeft(), pageDownStart) << "case " << i;
            // Reading the thumb back must undo the layout: in the 121-pixel case the thumb at 52
            // has moved 35 of 70 free pixels, which gives 50 again.
            EXPECT_EQ(info->PositionFromThumb(), c.Position) << "case " << i;
        }
    }
    // Turning a bar swaps its sides; a disabled bar has no thumb.
    TRecordingScrollBar* bar = Bar(sbHorizontal, 121, 17);
    bar->SetKind(sbVertical);
    EXPECT_EQ(bar->GetWidth(), 17);
    EXPECT_EQ(bar->GetHeight(), 121);
    bar->SetEnabled(false);
    EXPECT_TRUE(bar->GetViewInfo()->GetThumbnailRect().IsEmpty());
}

TEST_F(ScrollBars, HitTestsAndPartStates)
{
    TRecordingScrollBar* bar = Bar(sbHorizontal, 234, 17);
    bar->SetScrollParams(0, 100, 50, 10);
    TqaScrollBarViewInfo* info = bar->GetViewInfo();
    // The thumb is taken from the layout, and the points below probe its edges. Left belongs to
    // the thumb and Right is already page down. Likewise (16, 16) is the last pixel of the first
    // arrow, while y = 17 is just outside the bar.
    const TRect thumb = info->GetThumbnailRect();
    const std::vector<std::pair<TPoint, TqaScrollBarPart>> hits = {
        {{0, 8}, sbpLineUp},         {{16, 16}, sbpLineUp},
        {{233, 0}, sbpLineDown},     {{thumb.Left, 8}, sbpThumbnail},
        {{thumb.Left - 1, 8}, sbpPageUp}, {{thumb.Right, 8}, sbpPageDown},
        {{-1, 8}, sbpNone},          {{100, 17}, sbpNone}};
    for (const auto& [p, part] : hits)
        EXPECT_EQ(info->HitTest(p), part) << p.X << "," << p.Y;
    // States: hot only for the hot part (the thumb only under a hot-tracking
    // painter), pressed only for the pressed one, everything disabled with the bar.
    UiTest::ShowForm(Form);
    UiTest::MouseMove(bar, {5, 8});
    EXPECT_EQ(bar->GetState().HotPart, sbpLineUp);
    EXPECT_EQ(bar->GetPartState(sbpLineUp), qabsHot);
    EXPECT_EQ(bar->GetPartState(sbpLineDown), qabsNormal);
    UiTest::MouseMove(bar, {thumb.Left + 2, 8});
    EXPECT_EQ(bar->GetPartState(sbpThumbnail), bar->Painter()->IsButtonHotTrack() ? qabsHot : qabsNormal);
    // The mouse does not move between the two checks, so the state has to follow the painter now
    // in use rather than one remembered from when the thumb became hot.
    bar->GetLookAndFeel()->SetKind(lfFlat); // a painter that does not hot-track
    EXPECT_EQ(bar->GetPartState(sbpThumbnail), qabsNormal);
    UiTest::MouseDown(bar, {5, 8});
    EXPECT_EQ(bar->GetPartState(sbpLineUp), qabsPressed);
    UiTest::MouseUp(bar, {5, 8});
    // The cursor still rests on the arrow that was just pressed, so this shows that disabled takes
    // precedence over hot.
    bar->SetEnabled(false);
    EXPECT_EQ(bar->GetPartState(sbpLineUp), qabsDisabled);
}

TEST_F(ScrollBars, ParametersAndTheirRefusals)
{
    TRecordingScrollBar* bar = Bar(sbHorizontal, 121, 17);
    bar->SetScrollParams(0, 100, 40, 10);
    // True only for the expected exception with its exact text; another exception type would
    // escape and fail the test. A call that is not refused really changes the bar, so the old
    // values have to be set again afterwards.
    const auto refused = [&](int32_t min, int32_t max, int32_t position, int32_t page) {
        try {
            bar->SetScrollParams(min, max, position, page);
        } catch (const EInvalidOperation& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Scrollbar property out of range"));
            return true;
        }
        return false;
    };
    // The range 0 to 10 has 11 positions, fewer than the page of 20. The next call is refused
    // because Max lies below Min.
    EXPECT_TRUE(refused(0, 10, 0, 20));
    EXPECT_TRUE(refused(10, 0, 5, 0));
    // A range whose length needs 33 bits holds any page.
    EXPECT_FALSE(refused(INT32_MIN, 10, 0, INT32_MAX));
    EXPECT_FALSE(refused(INT32_MIN, INT32_MAX, INT32_MAX, 1));
    // Reading back the far end of the full range must reach INT32_MAX without overflowing on the
    // way.
    EXPECT_EQ(bar->GetViewInfo()->PositionFromThumb(), INT32_MAX);
    bar->SetScrollParams(0, 100, 40, 10);
    // 200 exceeds the 101 positions, and a Min of 101 would pass Max. A refused setter must leave
    // the bar untouched, which the three reads after these calls confirm.
    EXPECT_THROW(bar->SetPageSize(200), EInvalidOperation);
    EXPECT_THROW(bar->SetMin(101), EInvalidOperation);
    EXPECT_EQ(bar->GetMin(), 0);
    EXPECT_EQ(bar->GetPageSize(), 10);
    EXPECT_EQ(bar->GetPosition(), 40);
    // Positions are clamped; a change enables a disabled bar and is told once.
    bar->SetEnabled(false);
    bar->Changes = 0;
    bar->SetPosition(150);
    // The setter clamps to Max itself, although the page is 10. The 91 at which a dragged thumb
    // ends is not a limit here.
    EXPECT_EQ(bar->GetPosition(), 100);
    EXPECT_TRUE(bar->GetEnabled());
    EXPECT_EQ(bar->Changes, 1);
    bar->SetPosition(100);
    EXPECT_EQ(bar->Changes, 1);
    // Both step sizes are clamped without an exception: a small change to at least 1, a large
    // change to at most 32767.
    bar->SetSmallChange(0);
    EXPECT_EQ(bar->GetSmallChange(), 1);
    bar->SetLargeChange(100000);
    EXPECT_EQ(bar->GetLargeChange(), 32767);
}

TEST_F(ScrollBars, StepsGoThroughOnScrollAndStayInRange)
{
    TRecordingScrollBar* bar = Bar(sbHorizontal, 121, 17);
    bar->SetScrollParams(0, 100, 5, 0);
    bar->SetLargeChange(10);
    // 5 - 10 gives -5. The recorded position is already 0, and recording happens ahead of the
    // inherited Scroll, so the clamping must come before both.
    bar->ScrollBy(scPageUp);
    EXPECT_EQ(bar->GetPosition(), 0); // clamped before OnScroll
    EXPECT_EQ(bar->Reported.back(), std::make_pair(scPageUp, 0));
    bar->ScrollBy(scBottom);
    EXPECT_EQ(bar->GetPosition(), 100);
    // OnScroll may move the position, and is clamped after.
    bar->OnScroll = [](TObject*, TScrollCode, int32_t& position) { position = 1000; };
    bar->SetPosition(50);
    // The step proposes 51, the handler replaces it with 1000, and the second clamp brings that
    // down to 100.
    bar->ScrollBy(scLineDown);
    EXPECT_EQ(bar->GetPosition(), 100);
    bar->OnScroll = [](TObject*, TScrollCode, int32_t& position) { position = 7; };
    bar->Changes = 0;
    bar->ScrollBy(scTrack);
    EXPECT_EQ(bar->GetPosition(), 7);
    EXPECT_EQ(bar->Changes, 0); // tracking stores without the setter
}

TEST_F(ScrollBars, ParentNotificationsScrollAndEventsArePublished)
{
    TRecordingScrollBar* bar = Bar(sbVertical, 17, 121);
    bar->SetScrollParams(0, 100, 50, 0);
    const struct {
        uint32_t Msg;
        uintptr_t WParam; // the scroll code in the low word
        int32_t Position;
    } cases[] = {{CN_VSCROLL, scLineDown, 51}, {CN_HSCROLL, 0x00070000u | scTop, 0}, {CN_VSCROLL, scBottom, 100},
                 {CN_VSCROLL, 99, 100}};
    for (const auto& c : cases) {
        bar->Perform(c.Msg, c.WParam);
        EXPECT_EQ(bar->GetPosition(), c.Position) << c.WParam;
    }
    // Three codes for four messages: the unknown one must not reach Scroll at all.
    EXPECT_EQ(bar->Codes(), (std::vector<TScrollCode>{scLineDown, scTop, scBottom}));
    for (const char* name : {"OnChange", "OnScroll", "OnMouseEnter", "OnMouseLeave"}) {
        const TPropInfo* info = GetPropInfo(TqaScrollBar::ClassInfo(), QString::fromLatin1(name));
        ASSERT_NE(info, nullptr) << name;
        EXPECT_EQ(info->Kind, tkMethod) << name;
    }
}

TEST_F(ScrollBars, TheBarPublishesTheControlsDragDockWheelMenuAndSizeSettings)
{
    for (const char* name : {"OnContextPopup", "OnDragDrop", "OnDragOver", "OnEndDock", "OnEndDrag", "OnStartDock",
                             "OnStartDrag", "OnMouseWheelDown", "OnMouseWheelUp"}) {
        const TPropInfo* info = GetPropInfo(TqaScrollBar::ClassInfo(), QString::fromLatin1(name));
        ASSERT_NE(info, nullptr) << name;
        EXPECT_EQ(info->Kind, tkMethod) << name;
    }
    TRecordingScrollBar* bar = Bar(sbVertical, 17, 121);
    bar->SetDragMode(dmAutomatic);
    bar->SetDragKind(dkDock);
    bar->SetDragCursor(crMultiDrag);
    // The bar is 17 wide at this point, so the constraint widens it to 20 at once.
    bar->GetConstraints()->SetMinWidth(20);
    TMemoryStream stream;
    WriteComponentToStream(stream, bar);
    const QString text = QString::fromUtf8(ObjectBinaryToText(
        QByteArray(static_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.GetSize()))));
    for (const char* line : {"DragMode = dmAutomatic", "DragKind = dkDock", "DragCursor = -16",
                             "Constraints.MinWidth = 20"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << "\n" << text.toStdString();
    EXPECT_EQ(bar->GetWidth(), 20) << "the limit holds";
    auto* copy = new TRecordingScrollBar(Form);
    // Writing left the position at the end of the stream, so it is rewound before the copy is
    // read.
    stream.SetPosition(0);
    ReadComponentFromStream(stream, copy);
    EXPECT_EQ(copy->GetDragMode(), dmAutomatic);
    EXPECT_EQ(copy->GetDragKind(), dkDock);
    EXPECT_EQ(copy->GetConstraints()->GetMinWidth(), 20);

    // The wheel and the right button reach the bar's own events.
    bar->SetDragMode(dmManual);
    UiTest::ShowForm(Form);
    std::vector<QString> heard;
    bar->OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool& handled) {
        heard.push_back(QStringLiteral("wheel down"));
        handled = true;
    };
    bar->OnContextPopup = [&](TObject*, TPoint where, bool& handled) {
        heard.push_back(QStringLiteral("menu at %1,%2").arg(where.X).arg(where.Y));
        handled = true;
    };
    // -120 is one wheel notch towards the user. The menu event is expected to report the click in
    // the bar's own coordinates.
    UiTest::Wheel(bar, {5, 60}, -120);
    UiTest::Click(bar, {5, 60}, Qt::RightButton);
    EXPECT_EQ(heard, (std::vector<QString>{QStringLiteral("wheel down"), QStringLiteral("menu at 5,60")}));
}

TEST_F(ScrollBars, AChangeTellsTheControlBeforeOnChange)
{
    TRecordingScrollBar* bar = Bar(sbHorizontal, 121, 17);
    bar->OnChange = [bar](TObject*) { bar->ChangeOrder.emplace_back("event"); };
    // The rows build on one another: 0 to 40, 40 again, 41, then 45, then 0. Setting range and
    // position together counts as one change, not two.
    const struct {
        const char* Name;
        std::function<void()> Act;
        size_t Notices; // message/event pairs
    } cases[] = {
        {"Position setter", [bar] { bar->SetPosition(40); }, 1},
        {"same position", [bar] { bar->SetPosition(40); }, 0},
        {"line step", [bar] { bar->ScrollBy(scLineDown); }, 1},
        {"scroll params", [bar] { bar->SetScrollParams(0, 50, 45, 0); }, 1},
        {"parent notification", [bar] { bar->Perform(CN_HSCROLL, scTop); }, 1},
    };
    for (const auto& c : cases) {
        bar->ChangeOrder.clear();
        c.Act();
        std::vector<std::string> expected;
        // Each notice is spelled out as message then event, so the comparison catches a wrong
        // order as well as a missing or doubled notice.
        for (size_t i = 0; i < c.Notices; ++i)
            expected.insert(expected.end(), {"message", "event"});
        EXPECT_EQ(bar->ChangeOrder, expected) << c.Name;
    }
}

TEST_F(ScrollBars, HoldingAnArrowRepeatsWhileTheCursorStaysOnIt)
{
    TRecordingScrollBar* bar = Bar(sbHorizontal, 121, 17);
    UiTest::ShowForm(Form);
    // On a 121-pixel bar the last arrow covers 104 to 121, so 115 is on it. 60 lies in the
    // page-down area, which must not take over the press.
    const TPoint down{115, 8}, off{60, 8};
    UiTest::MouseDown(bar, down);
    EXPECT_EQ(bar->GetPosition(), 1); // one step at the press
    EXPECT_TRUE(bar->TimerRunning());
    // The first wait is longer than the rest: 400 after the press, then 60 from the first tick on.
    EXPECT_EQ(bar->TimerInterval(), 400u);
    bar->Tick();
    EXPECT_EQ(bar->GetPosition(), 2);
    EXPECT_EQ(bar->TimerInterval(), 60u);
    bar->Tick();
    EXPECT_EQ(bar->GetPosition(), 3);
    // Off the arrow the steps pause, the press goes on.
    UiTest::MouseMove(bar, off);
    EXPECT_FALSE(bar->TimerRunning());
    EXPECT_EQ(bar->GetState().PressedPart, sbpLineDown);
    // Coming back restarts the timer but does not step by itself; the position is still 3 at the
    // end of the test.
    UiTest::MouseMove(bar, down);
    EXPECT_TRUE(bar->TimerRunning());
    UiTest::MouseUp(bar, down);
    EXPECT_FALSE(bar->TimerRunning());
    EXPECT_EQ(bar->GetState().PressedPart, sbpNone);
    EXPECT_EQ(bar->Codes().back(), scEndScroll);
    // A tick without the mouse held ends the press it finds.
    bar->Tick();
    EXPECT_EQ(bar->GetPosition(), 3);
}

TEST_F(ScrollBars, TheRepeatInRealTime)
{
    TRecordingScrollBar* bar = Bar(sbHorizontal, 121, 17);
    UiTest::ShowForm(Form);
    UiTest::MouseDown(bar, {115, 8});
    // The press steps once, the timer goes on stepping while it is held (a
    // loaded machine only makes the steps come later), and the release
    // stops them.
    EXPECT_TRUE(UiTest::WaitUntil([bar] { return bar->GetPosition() >= 3; }));
    UiTest::MouseUp(bar, {115, 8});
    const int32_t released = bar->GetPosition();
    // The condition never holds, so this simply waits. A timer left running would step again in
    // the meantime.
    UiTest::WaitUntil([] { return false; }, 200);
    EXPECT_EQ(bar->GetPosition(), released);
}

TEST_F(ScrollBars, DraggingTheThumbAndItsSnapBackZone)
{
    TRecordingScrollBar* bar = Bar(sbHorizontal, 234, 17);
    bar->SetScrollParams(0, 100, 0, 10);
    UiTest::ShowForm(Form);
    const TRect thumb = bar->GetViewInfo()->GetThumbnailRect();
    // The grab point is 5 pixels into the thumb, and the drag keeps that offset. The page of 10
    // makes the thumb 20 pixels long on a 200-pixel track.
    const TPoint grab{thumb.Left + 5, 8};
    UiTest::MouseDown(bar, grab);
    UiTest::MouseMove(bar, {grab.X + 90, 8});
    // 90 of 180 free pixels: half of the 91 positions.
    EXPECT_EQ(bar->GetPosition(), 46);
    EXPECT_EQ(bar->Codes().back(), scTrack);
    // During the drag the thumb stays where the mouse put it. Recomputed from position 46 it would
    // sit at 46 * 180 / 91, about 91 pixels along, and jump by one.
    EXPECT_EQ(bar->GetViewInfo()->GetThumbnailRect().Left, thumb.Left + 90);
    // Within 136 pixels across the bar the drag goes on; beyond, it snaps back.
    UiTest::MouseMove(bar, {grab.X + 90, 8 + 130});
    EXPECT_EQ(bar->GetPosition(), 46);
    UiTest::MouseMove(bar, {grab.X + 90, 8 + 200});
    // The snap back goes to the position held when the drag began, here 0, and the press itself
    // goes on.
    EXPECT_EQ(bar->GetPosition(), 0);
    EXPECT_EQ(bar->GetViewInfo()->GetThumbnailRect().Left, thumb.Left);
    // Back in the zone the thumb follows again; past the end it stops at the arrow.
    UiTest::MouseMove(bar, {grab.X + 400, 8});
    EXPECT_EQ(bar->GetPosition(), 0); // 400 along is beyond the 34-pixel zone
    // 230 is over the last arrow but inside the zone. Following the grab offset the thumb would
    // start at 225; it is held at 197, so its right edge meets the arrow at 217.
    UiTest::MouseMove(bar, {230, 8});
    EXPECT_EQ(bar->GetPosition(), 91);
    EXPECT_EQ(bar->GetViewInfo()->GetThumbnailRect().Right, 217);
    // Cleared so that the list shows just the release: the final position is reported first, then
    // the end of scrolling.
    bar->Reported.clear();
    UiTest::MouseUp(bar, {230, 8});
    EXPECT_EQ(bar->Codes(), (std::vector<TScrollCode>{scPosition, scEndScroll}));
    EXPECT_EQ(bar->GetPosition(), 91);
    // Unlimited tracking keeps following far away.
    bar->SetPosition(0);
    bar->SetUnlimitedTracking(true);
    UiTest::MouseDown(bar, grab);
    UiTest::MouseMove(bar, {grab.X + 90, 8 + 300});
    EXPECT_EQ(bar->GetPosition(), 46);
    UiTest::MouseUp(bar, {grab.X + 90, 8 + 300});
}

TEST_F(ScrollBars, PressesEndOnCancelDisablingAndHiding)
{
    TRecordingScrollBar* bar = Bar(sbHorizontal, 234, 17);
    bar->SetScrollParams(0, 100, 0, 10);
    UiTest::ShowForm(Form);
    const std::vector<std::function<void()>> enders = {
        [&] { bar->Perform(WM_CANCELMODE, 0, 0); },
        [&] { bar->SetEnabled(false); },
        [&] { bar->SetVisible(false); },
    };
    for (size_t i = 0; i < enders.size(); ++i) {
        // The previous ender may have left the bar disabled or hidden, and such a bar could not
        // take the next press.
        bar->SetEnabled(true);
        bar->SetVisible(true);
        UiTest::MouseDown(bar, {225, 8});
        ASSERT_EQ(bar->GetState().PressedPart, sbpLineDown) << i;
        // Drops the line step reported by the press, so that the check below sees exactly one
        // scEndScroll from the ender.
        bar->Reported.clear();
        enders[i]();
        EXPECT_EQ(bar->GetState().PressedPart, sbpNone) << i;
        EXPECT_FALSE(bar->TimerRunning()) << i;
        EXPECT_EQ(bar->Codes(), std::vector<TScrollCode>{scEndScroll}) << i;
        // Lets go of the simulated button before the next round presses it again.
        UiTest::MouseUp(bar, {225, 8});
    }
}

TEST_F(ScrollBars, AThumbFillingItsTrackStaysAtMin)
{
    // A track as long as the shortest thumb: the thumb fills it, and the
    // position read back from it stays Min (not Min - 1).
    TRecordingScrollBar* bar = Bar(sbHorizontal, 34 + 8, 17);
    bar->SetScrollParams(10, 30, 10, 1);
    TqaScrollBarViewInfo* info = bar->GetViewInfo();
    ASSERT_EQ(info->GetThumbnailRect(), Rect(17, 0, 25, 17));
    EXPECT_EQ(info->PositionFromThumb(), 10);
    UiTest::ShowForm(Form);
    UiTest::MouseDown(bar, {20, 8});
    UiTest::MouseMove(bar, {24, 8});
    UiTest::MouseUp(bar, {24, 8});
    EXPECT_EQ(bar->GetPosition(), 10);
    // The final position alone would not show a wrong value passed along during the drag, so every
    // reported position is checked too.
    for (const auto& [code, position] : bar->Reported)
        EXPECT_GE(position, 10);
}

TEST_F(ScrollBars, StreamsOutOfRangeFailToRead)
{
    // The reader is given no instance to fill, so it has to find the class by the name in the
    // stream, which needs the registration.
    RegisterClasses({TqaScrollBar::ClassInfo()});
    const auto read = [](const char* body) {
        const QByteArray text = QByteArray("object Bar: TqaScrollBar\n") + body + "end\n";
        TBytesStream input(ObjectTextToBinary(text));
        // Nothing else owns the component that was read, so the unique_ptr deletes it.
        return std::unique_ptr<TComponent>(ReadComponentFromStream(input, nullptr));
    };
    // A page of 20 does not fit the 11 positions of 0 to 10, and in the next stream Max falls
    // below the default Min of 0. Both break the rules that SetScrollParams enforces.
    EXPECT_THROW(read("  Max = 10\n  PageSize = 20\n"), Exception);
    EXPECT_THROW(read("  Max = -5\n"), Exception);
    // A position beyond the range is no error, unlike the two streams above: 900 is clamped to Max
    // and reads as 500.
    const auto bar = read("  Kind = sbVertical\n  Max = 500\n  Min = 100\n  PageSize = 50\n  Position = 900\n");
    auto* loaded = dynamic_cast<TqaScrollBar*>(bar.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetKind(), sbVertical);
    EXPECT_EQ(loaded->GetMin(), 100);
    EXPECT_EQ(loaded->GetPageSize(), 50);
    EXPECT_EQ(loaded->GetPosition(), 500);
}

TEST_F(ScrollBars, Screenshots)
{
    struct TCase {
        TScrollBarKind Kind;
        int32_t Width, Height, Min, Max, Page, Position;
    };
    // These include the awkward layouts: a position of 150 above Max, a 30-pixel bar whose arrows
    // use it up at 15 each, and a page of 40 out of 41 positions, whose thumb nearly fills the
    // track.
    const std::vector<TCase> cases = {
        {sbHorizontal, 200, 17, 0, 100, 0, 30},   {sbHorizontal, 200, 17, 0, 100, 25, 75},
        {sbVertical, 17, 150, 0, 100, 10, 0},     {sbVertical, 17, 150, 0, 100, 0, 150},
        {sbHorizontal, 30, 17, 0, 100, 0, 50},    {sbVertical, 17, 60, -20, 20, 40, -20},
    };
    UiTest::ShowForm(Form);
    for (const char* look : {"Standard", "UltraFlat", "Flat", "Office11"}) {
        for (const TCase& c : cases) {
            auto* bar = Bar(c.Kind, c.Width, c.Height);
            bar->GetLookAndFeel()->SetSkinName(QString::fromLatin1(look));
            bar->SetScrollParams(c.Min, c.Max, c.Position, c.Page);
            bar->Repaint();
            // The first arg call fills %1 and %2 together; each later call fills the lowest number
            // left, so the order of the calls must match the name. The position is the requested
            // one, before clamping.
            const QString name = QStringLiteral("lnf-scrollbar-%1-%2-%3x%4-%5_%6_%7_%8")
                                     .arg(QString::fromLatin1(look), c.Kind == sbHorizontal ? QStringLiteral("h") : QStringLiteral("v"))
                                     .arg(c.Width)
                                     .arg(c.Height)
                                     .arg(c.Min)
                                     .arg(c.Max)
                                     .arg(c.Page)
                                     .arg(c.Position);
            const QImage shot = UiTest::Grab(bar);
            ASSERT_EQ(shot.width(), c.Width);
            // The arrows are drawn at both ends: not the form's colour.
            EXPECT_NE(UiTest::PixelColor(shot, 1, 1), Form->GetColor()) << name.toStdString();
            UiTest::SaveScreenshot(bar, name);
            // The bars all sit at (10, 10) on the same form, so one left alive would share its
            // place with the next.
            delete bar;
        }
    }
}
