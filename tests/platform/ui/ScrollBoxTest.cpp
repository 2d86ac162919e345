// The scroll box: bars that follow the children, scrolling by the bars, the
// wheel and the focus, and the bars' messages.

#include "platform/rtl/Exceptions.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

// Records the scroll messages the box gets: code and thumb position.
class TRecordingScrollBox : public TScrollBox {
public:
    using TScrollBox::TScrollBox;
    std::vector<std::pair<uint16_t, int32_t>> Vertical;

protected:
    void Dispatch(TMessage& message) override
    {
        TScrollBox::Dispatch(message);
        if (message.Msg == WM_VSCROLL)
            Vertical.emplace_back(LoWord(message.WParam), static_cast<int16_t>(HiWord(message.WParam)));
    }
};

struct ScrollBoxTest : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();
    TRecordingScrollBox* Box = new TRecordingScrollBox(Form);
    TEdit* Top = new TEdit(Form);
    TEdit* Bottom = new TEdit(Form);
    TPanel* Wide = new TPanel(Form);

    ScrollBoxTest()
    {
        Form->SetClientSize(320, 240);
        Box->SetParent(Form);
        Box->SetBounds(10, 10, 204, 154);
        Top->SetParent(Box);
        Top->SetBounds(10, 10, 100, 21);
        Bottom->SetParent(Box);
        Bottom->SetBounds(10, 400, 100, 21);
        Wide->SetParent(Box);
        Wide->SetBounds(40, 60, 100, 80);
        Wide->SetCaption(QStringLiteral("painel"));
    }

    // A point of the vertical bar (client coordinates of the box), along it.
    TPoint OnVertBar(int32_t along) const { return TPoint(Box->GetClientWidth() + 8, along); }
};

} // namespace

TEST_F(ScrollBoxTest, BarsShowWhenTheChildrenReachPastTheClientArea)
{
    // Inside the sunken border, only the vertical bar is needed at first.
    EXPECT_TRUE(Box->GetVertScrollBar()->IsScrollBarVisible());
    EXPECT_FALSE(Box->GetHorzScrollBar()->IsScrollBarVisible());
    EXPECT_EQ(Box->GetVertScrollBar()->GetRange(), 421);
    EXPECT_EQ(Box->GetClientWidth(), 200 - ScrollBarSize);
    EXPECT_EQ(Box->GetClientHeight(), 150);
    // A child reaching across brings the other bar, which takes height.
    Wide->SetWidth(300);
    EXPECT_TRUE(Box->GetHorzScrollBar()->IsScrollBarVisible());
    EXPECT_EQ(Box->GetHorzScrollBar()->GetRange(), 340);
    EXPECT_EQ(Box->GetClientHeight(), 150 - ScrollBarSize);
    // Children back inside take the bars away.
    Bottom->SetTop(20);
    Wide->SetWidth(100);
    EXPECT_FALSE(Box->GetVertScrollBar()->IsScrollBarVisible());
    EXPECT_FALSE(Box->GetHorzScrollBar()->IsScrollBarVisible());
    EXPECT_EQ(Box->GetClientWidth(), 200);
    // A bar that may not show stays away; a range set by code ends the
    // automatic ranges.
    Box->GetVertScrollBar()->SetVisible(false);
    Bottom->SetTop(400);
    EXPECT_FALSE(Box->GetVertScrollBar()->IsScrollBarVisible());
    Box->GetVertScrollBar()->SetVisible(true);
    Box->GetVertScrollBar()->SetRange(1000);
    EXPECT_FALSE(Box->GetAutoScroll());
    Bottom->SetTop(20);
    EXPECT_EQ(Box->GetVertScrollBar()->GetRange(), 1000);
    // Without a border the client area grows; other border styles are refused.
    Box->SetBorderStyle(bsNone);
    EXPECT_EQ(Box->GetClientHeight(), 154);
    EXPECT_THROW(Box->SetBorderStyle(bsSizeable), EInvalidOperation);
}

TEST_F(ScrollBoxTest, ScrollingMovesTheChildrenWhoseLogicalPlaceStays)
{
    TControlScrollBar* bar = Box->GetVertScrollBar();
    bar->SetPosition(100);
    EXPECT_EQ(bar->GetPosition(), 100);
    EXPECT_EQ(Top->GetTop(), -90);
    EXPECT_EQ(Bottom->GetTop(), 300);
    EXPECT_EQ(bar->GetRange(), 421);
    // The position stops where the last pixel of the range shows.
    bar->SetPosition(5000);
    EXPECT_EQ(bar->GetPosition(), 421 - 150);
    EXPECT_EQ(Bottom->GetTop() + Bottom->GetHeight(), 150);
    bar->SetPosition(-5);
    EXPECT_EQ(bar->GetPosition(), 0);
    EXPECT_EQ(Top->GetTop(), 10);
    // ScrollInView brings a child whole into the client area, and back.
    Box->ScrollInView(Bottom);
    EXPECT_EQ(Bottom->GetTop() + Bottom->GetHeight(), 150);
    Box->ScrollInView(Top);
    EXPECT_EQ(Top->GetTop(), 0);
    Box->ScrollInView(nullptr);
    Box->ScrollInView(Form);
    EXPECT_EQ(Top->GetTop(), 0);
    // Copying a bar copies its settings.
    auto* other = new TScrollBox(Form);
    other->GetVertScrollBar()->SetIncrement(20);
    other->GetVertScrollBar()->SetTracking(true);
    Box->SetVertScrollBar(other->GetVertScrollBar());
    EXPECT_EQ(bar->GetIncrement(), 20);
    EXPECT_TRUE(bar->GetTracking());
}

TEST_F(ScrollBoxTest, FocusWheelAndTheBarsScroll)
{
    UiTest::ShowForm(Form);
    TControlScrollBar* bar = Box->GetVertScrollBar();
    // A child that gets the focus is scrolled into view.
    Bottom->SetFocus();
    UiTest::ProcessEvents();
    EXPECT_EQ(Bottom->GetTop() + Bottom->GetHeight(), 150);
    Top->SetFocus();
    EXPECT_EQ(bar->GetPosition(), 10);
    // The wheel scrolls three increments a notch.
    UiTest::Wheel(Box, TPoint(100, 100), -120);
    EXPECT_EQ(bar->GetPosition(), 10 + 24);
    UiTest::Wheel(Box, TPoint(100, 100), 240);
    EXPECT_EQ(bar->GetPosition(), 0);
    // The arrows scroll an increment, the track a page.
    struct Case {
        int32_t Along;
        int32_t Position;
        uint16_t Code;
    };
    for (const Case& c : std::vector<Case>{{ScrollBarSize / 2, 0, SB_LINEUP},
                                           {150 - ScrollBarSize / 2, 8, SB_LINEDOWN},
                                           {120, 8 + 135, SB_PAGEDOWN},
                                           {30, 8, SB_PAGEUP}}) {
        SCOPED_TRACE(c.Along);
        Box->Vertical.clear();
        UiTest::Click(Box, OnVertBar(c.Along));
        EXPECT_EQ(bar->GetPosition(), c.Position);
        ASSERT_EQ(Box->Vertical.size(), 2u);
        EXPECT_EQ(Box->Vertical[0].first, c.Code);
        EXPECT_EQ(Box->Vertical[1], std::make_pair(SB_ENDSCROLL, c.Position));
    }
}

TEST_F(ScrollBoxTest, DraggingTheThumbTracksAndScrollsOnRelease)
{
    UiTest::ShowForm(Form);
    TControlScrollBar* bar = Box->GetVertScrollBar();
    // The thumb: a page of the range along the track (118 pixels).
    const int32_t thumbLength = 118 * 150 / 421;
    const int32_t grab = ScrollBarSize + thumbLength / 2;
    UiTest::MouseDown(Box, OnVertBar(grab));
    UiTest::MouseMove(Box, OnVertBar(grab + 40));
    // Without tracking the children wait for the release.
    EXPECT_EQ(bar->GetPosition(), 0);
    UiTest::MouseMove(Box, OnVertBar(grab + 500));
    UiTest::MouseUp(Box, OnVertBar(grab + 500));
    EXPECT_EQ(bar->GetPosition(), 271);
    ASSERT_GE(Box->Vertical.size(), 4u);
    EXPECT_EQ(Box->Vertical[0].first, SB_THUMBTRACK);
    EXPECT_GT(Box->Vertical[0].second, 0);
    const size_t n = Box->Vertical.size();
    EXPECT_EQ(Box->Vertical[n - 3], std::make_pair(SB_THUMBTRACK, 271));
    EXPECT_EQ(Box->Vertical[n - 2], std::make_pair(SB_THUMBPOSITION, 271));
    EXPECT_EQ(Box->Vertical[n - 1], std::make_pair(SB_ENDSCROLL, 271));
    // With tracking they follow the thumb.
    bar->SetTracking(true);
    const int32_t bottomGrab = 150 - ScrollBarSize - thumbLength / 2;
    UiTest::MouseDown(Box, OnVertBar(bottomGrab));
    UiTest::MouseMove(Box, OnVertBar(bottomGrab - 1000));
    EXPECT_EQ(bar->GetPosition(), 0);
    UiTest::MouseUp(Box, OnVertBar(bottomGrab - 1000));
    EXPECT_EQ(Top->GetTop(), 10);
}

TEST_F(ScrollBoxTest, PaintsTheBarsAndClipsTheChildren)
{
    Wide->SetBounds(40, 60, 300, 200);
    Box->GetVertScrollBar()->SetPosition(30);
    UiTest::ShowForm(Form);
    const QImage shot = UiTest::Grab(Form);
    UiTest::SaveScreenshot(Form, QStringLiteral("scroll-box"));
    const TPoint origin(Box->GetLeft(), Box->GetTop());
    // The corner between the bars in the button face; the panel reaching
    // under the bars is cut at the client area.
    EXPECT_EQ(UiTest::PixelColor(shot, origin.X + 2 + 184 + 8, origin.Y + 2 + 134 + 8), ColorToRGB(clBtnFace));
    EXPECT_EQ(UiTest::PixelColor(shot, origin.X + 2 + 150, origin.Y + 2 + 134 + 1), ColorToRGB(clScrollBar));
    EXPECT_EQ(UiTest::PixelColor(shot, origin.X + 2 + 184 + 8, origin.Y + 2 + 100), ColorToRGB(clScrollBar));
}

TEST_F(ScrollBoxTest, TheThumbReachesContentsTallerThanSixteenBits)
{
    // 2,000 pages of thumbnails make a strip of some 400,000 pixels: the
    // messages carry only 16 bits of where the thumb stands.
    Bottom->SetTop(400000);
    UiTest::ShowForm(Form);
    TControlScrollBar* bar = Box->GetVertScrollBar();
    bar->SetTracking(true);
    const int32_t grab = ScrollBarSize + 2;
    UiTest::MouseDown(Box, OnVertBar(grab));
    UiTest::MouseMove(Box, OnVertBar(grab + 1000));
    const int32_t range = bar->GetRange() - bar->ControlSize();
    EXPECT_EQ(bar->GetPosition(), range) << "tracking reaches the end";
    UiTest::MouseMove(Box, OnVertBar(grab + 57));
    EXPECT_GT(bar->GetPosition(), 32767);
    EXPECT_LT(bar->GetPosition(), range);
    UiTest::MouseUp(Box, OnVertBar(grab + 1000));
    EXPECT_EQ(bar->GetPosition(), range);
    EXPECT_EQ(Bottom->GetTop(), 400000 - range);
}
