// The free-standing scroll bar and the controls the preview paints with:
// the paint box, the splitter, invalidation without erasing, the window
// update lock, the screen's own cursors and the warning beep.

#include "platform/graphics/Dib.h"
#include "platform/graphics/IcoCodec.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WidgetBridge.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <QPixmap>

namespace {

// Drives a scroll bar, paint box, splitter, invalidation, update lock, cursors and beep through a
// real shown form, checking state and pixels after simulated input. The fixture's members
// initialise in declaration order: the application creates the form, and the form is then passed
// to the bar as its owner. Its constructor hooks both handlers before showing the form, so Scrolls
// and Changes collect what the bar reports while a test runs. Tests of other controls use only the
// form and add their own children to it.
struct ScrollBarTest : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();
    TScrollBar* Bar = new TScrollBar(Form);
    std::vector<std::pair<TScrollCode, int32_t>> Scrolls;
    int32_t Changes = 0;

    ScrollBarTest()
    {
        Form->SetClientSize(320, 240);
        Bar->SetParent(Form);
        Bar->SetKind(sbVertical);
        // The bounds come after SetKind because turning the bar changes its width and height.
        Bar->SetBounds(300, 0, GetSystemMetrics(SM_CYVSCROLL), 200);
        // The position arrives by reference, before the bar settles on it; the pair keeps a copy
        // of its value at that moment.
        Bar->OnScroll = [this](TObject*, TScrollCode code, int32_t& pos) { Scrolls.emplace_back(code, pos); };
        Bar->OnChange = [this](TObject*) { ++Changes; };
        UiTest::ShowForm(Form);
    }
};

} // namespace

TEST_F(ScrollBarTest, KindTurnsTheBarAndTheRangeClampsThePosition)
{
    TScrollBar horizontal(nullptr);
    EXPECT_EQ(horizontal.GetKind(), sbHorizontal);
    EXPECT_EQ(horizontal.GetHeight(), GetSystemMetrics(SM_CYHSCROLL));
    // Turning exchanges the two sides: the old height becomes the width, and the long side of 121
    // becomes the height.
    horizontal.SetKind(sbVertical);
    EXPECT_EQ(horizontal.GetWidth(), GetSystemMetrics(SM_CYHSCROLL));
    EXPECT_EQ(horizontal.GetHeight(), 121);

    Bar->SetMax(1000);
    Bar->SetPageSize(200);
    // The thumb stops where the page reaches Max.
    Bar->SetPosition(5000);
    // The last position is Max - PageSize + 1, here 1000 - 200 + 1 = 801, so 5000 is cut to it and
    // counts as one change.
    EXPECT_EQ(Bar->GetPosition(), 801);
    EXPECT_EQ(Changes, 1);
    // Setting the position it already has must not fire OnChange.
    Bar->SetPosition(801);
    EXPECT_EQ(Changes, 1);
    Bar->SetPosition(-3);
    EXPECT_EQ(Bar->GetPosition(), 0);
    // A page larger than the range is cut to it.
    Bar->SetPageSize(5000);
    // The range 0 to 1000 holds 1001 positions, which is the largest page.
    EXPECT_EQ(Bar->GetPageSize(), 1001);
}

TEST_F(ScrollBarTest, ArrowsAndTrackMoveByTheirChangesAndTellOnScrollFirst)
{
    Bar->SetMax(1000);
    Bar->SetPageSize(100);
    Bar->SetSmallChange(10);
    Bar->SetLargeChange(100);
    // The bar is 200 high, so y 190 falls on the lower arrow and adds the small change: 0 + 10.
    UiTest::Click(Bar, TPoint(8, 190));
    EXPECT_EQ(Bar->GetPosition(), 10);
    ASSERT_EQ(Scrolls.size(), 2u);
    EXPECT_EQ(Scrolls[0], std::make_pair(scLineDown, 10));
    EXPECT_EQ(Scrolls[1], std::make_pair(scEndScroll, 10));
    // A press on the track below the thumb moves a page.
    UiTest::Click(Bar, TPoint(8, 150));
    // The large change is added to where the arrow left it: 10 + 100 = 110.
    EXPECT_EQ(Bar->GetPosition(), 110);
    // OnScroll may put the position somewhere else.
    Bar->OnScroll = [](TObject*, TScrollCode, int32_t& pos) { pos = 7; };
    // The arrow would lead to 120, but the value the handler writes back wins.
    UiTest::Click(Bar, TPoint(8, 190));
    EXPECT_EQ(Bar->GetPosition(), 7);
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksBeyondSixteenBits)
{
    // A long document: positions past 32767 come whole, not as the
    // message's 16 bits.
    Bar->SetMax(2000000);
    Bar->SetPageSize(200);
    // Four pixels below the upper arrow. In proportion the thumb would be under one pixel (about
    // 166 * 200 / 2000001), so the press hits it only because the bar keeps a minimum thumb
    // length.
    const int32_t thumbY = 17 + 4;
    UiTest::MouseDown(Bar, TPoint(8, thumbY));
    UiTest::MouseMove(Bar, TPoint(8, 120));
    UiTest::MouseUp(Bar, TPoint(8, 120));
    // Stops the test before size() - 2 could wrap round on a short list.
    ASSERT_GE(Scrolls.size(), 3u);
    EXPECT_EQ(Scrolls.front().first, scTrack);
    EXPECT_GT(Scrolls.front().second, 32767);
    // The release reports the final position first, then the end of the scroll.
    EXPECT_EQ(Scrolls[Scrolls.size() - 2].first, scPosition);
    EXPECT_EQ(Scrolls.back().first, scEndScroll);
    EXPECT_EQ(Bar->GetPosition(), Scrolls.back().second);
    EXPECT_GT(Bar->GetPosition(), 32767);
}

TEST_F(ScrollBarTest, PaintBoxPaintsThroughOnPaint)
{
    auto* box = new TPaintBox(Form);
    EXPECT_EQ(box->GetWidth(), 105);
    box->SetParent(Form);
    box->SetBounds(10, 10, 50, 40);
    box->OnPaint = [box](TObject*) {
        box->GetCanvas()->GetBrush()->SetColor(clRed);
        box->GetCanvas()->FillRect(box->GetClientRect());
    };
    Form->Repaint();
    const QImage shot = UiTest::Grab(Form);
    EXPECT_EQ(UiTest::PixelColor(shot, 30, 30), clRed);
    // The box spans x 10 to 59, so x 70 lies outside it and must keep the form's colour.
    EXPECT_NE(UiTest::PixelColor(shot, 70, 30), clRed);
}

TEST_F(ScrollBarTest, SplitterResizesTheControlBesideItDownToMinSize)
{
    auto* left = new TPanel(Form);
    left->SetParent(Form);
    left->SetAlign(alLeft);
    left->SetWidth(100);
    auto* splitter = new TSplitter(Form);
    splitter->SetParent(Form);
    splitter->SetLeft(100);
    // The drags below resize whatever control FindControl returns, so the test stops if that is
    // not the panel.
    ASSERT_EQ(splitter->FindControl(), left);
    int32_t moved = 0;
    splitter->OnMoved = [&](TObject*) { ++moved; };
    UiTest::MouseDown(splitter, TPoint(1, 50));
    UiTest::MouseMove(splitter, TPoint(41, 50));
    UiTest::MouseUp(splitter, TPoint(41, 50));
    // The drag runs from x 1 to 41, which adds 40 to the width of 100.
    EXPECT_EQ(left->GetWidth(), 140);
    EXPECT_EQ(moved, 1);
    UiTest::MouseDown(splitter, TPoint(1, 50));
    UiTest::MouseMove(splitter, TPoint(-300, 50));
    UiTest::MouseUp(splitter, TPoint(-300, 50));
    // This drag asks for 140 - 301, a negative width, and stops at the minimum.
    EXPECT_EQ(left->GetWidth(), splitter->GetMinSize());
}

namespace {

// Counts the background erasings it gets.
class TErasingPanel : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    int32_t Erasings = 0;

protected:
    // Counts before passing the message on, so the panel still erases and paints as usual.
    void Dispatch(TMessage& message) override
    {
        if (message.Msg == WM_ERASEBKGND)
            ++Erasings;
        TCustomControl::Dispatch(message);
    }
};

} // namespace

TEST_F(ScrollBarTest, InvalidatingWithoutEraseSkipsTheBackgroundUnlessAnErasingOneJoins)
{
    auto* panel = new TErasingPanel(Form);
    panel->SetParent(Form);
    panel->SetBounds(0, 0, 100, 100);
    // Paints whatever is still pending from the setup, so that the count taken next is a steady
    // base.
    panel->Repaint();
    const int32_t before = panel->Erasings;
    panel->InvalidateRect(TRect(0, 0, 10, 10), false);
    panel->Update();
    EXPECT_EQ(panel->Erasings, before);
    panel->InvalidateRect(TRect(0, 0, 10, 10), false);
    // Leaving out the last argument asks for erasing. Both rectangles wait for the same Update,
    // and one erasing request is enough to erase once for the pair.
    panel->InvalidateRect(TRect(20, 20, 30, 30));
    panel->Update();
    EXPECT_EQ(panel->Erasings, before + 1);
}

TEST_F(ScrollBarTest, OneWindowAtATimeIsLockedAndFreeingItReleasesTheLock)
{
    auto* panel = new TPanel(Form);
    panel->SetParent(Form);
    EXPECT_TRUE(LockWindowUpdate(panel));
    // A second window is refused while the first holds the lock, and the holder stays; passing
    // null releases it.
    EXPECT_FALSE(LockWindowUpdate(Form));
    EXPECT_EQ(GetLockedWindow(), panel);
    EXPECT_TRUE(LockWindowUpdate(nullptr));
    EXPECT_EQ(GetLockedWindow(), nullptr);
    EXPECT_TRUE(LockWindowUpdate(panel));
    // Deleting the locked panel must clear the lock, or GetLockedWindow would return a dangling
    // pointer.
    delete panel;
    EXPECT_EQ(GetLockedWindow(), nullptr);
}

TEST_F(ScrollBarTest, TheScreenShowsItsOwnCursorPicturesWithTheirHotSpot)
{
    TDib image(24, 20, 32);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 24; ++x)
            image.SetPixelArgb(x, y, x < 12 ? 0xFF000000u : 0u);
    const QByteArray file = WriteCursorFile(image, 5, 7);
    const TIcoReader reader(file);
    ASSERT_TRUE(reader.IsCursor());
    EXPECT_EQ(reader.Entry(0).HotSpotX, 5);
    EXPECT_EQ(reader.Entry(0).HotSpotY, 7);
    const TDib back = reader.Image(0);
    EXPECT_EQ(back.PixelArgb(2, 3), 0xFF000000u);
    // Only the alpha byte is compared; the colour under a transparent pixel does not matter.
    EXPECT_EQ(back.PixelArgb(20, 3) >> 24, 0u);

    EXPECT_FALSE(Screen()->HasCursor(1));
    Screen()->SetCursors(1, file);
    const QCursor cursor = QtCursor(1);
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.hotSpot(), QPoint(5, 7));
    EXPECT_EQ(cursor.pixmap().size(), QSize(24, 20));
    // A broken picture shows the arrow, never fails.
    Screen()->SetCursors(2, QByteArray("not a cursor"));
    EXPECT_EQ(QtCursor(2).shape(), Qt::ArrowCursor);
    EXPECT_EQ(QtCursor(crHandPoint).shape(), Qt::PointingHandCursor);
}

// A number of the screen's table can show the desktop's own hand; a picture
// put there replaces it, and the hand replaces the picture.
TEST_F(ScrollBarTest, ANumberOfTheScreenShowsTheDesktopsOwnCursor)
{
    const QByteArray file = WriteCursorFile(TDib(16, 16, 32), 1, 1);
    Screen()->SetSystemCursor(3, crHandPoint);
    EXPECT_TRUE(Screen()->HasCursor(3));
    EXPECT_EQ(QtCursor(3).shape(), Qt::PointingHandCursor);
    Screen()->SetCursors(3, file);
    // The bitmap shape tells the stored picture from the desktop's hand; the pixels are not looked
    // at.
    EXPECT_EQ(QtCursor(3).shape(), Qt::BitmapCursor);
    Screen()->SetSystemCursor(3, crHandPoint);
    EXPECT_EQ(QtCursor(3).shape(), Qt::PointingHandCursor);
}

TEST_F(ScrollBarTest, MessageBeepIsCounted)
{
    // The count runs on across beeps, so the test compares with the value before and not with a
    // fixed number.
    const int32_t before = MessageBeepCount();
    MessageBeep(0);
    EXPECT_EQ(MessageBeepCount(), before + 1);
}
