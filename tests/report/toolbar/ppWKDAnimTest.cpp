// Popups sliding in: the steps their regions show and what finishes an
// animation early.

#include "report/toolbar/ppWKDAnim.h"
#include "report/toolbar/ppWKDCommon.h"
#include "report/toolbar/ppWKDPopup.h"

#include "platform/ui/Messages.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A borderless top-level window 255 pixels high: the height a slide shows
// is the step itself.
class TAnimatedWindow : public TCustomControl {
public:
    TAnimatedWindow() : TCustomControl(nullptr)
    {
        SetVisible(false);
        SetBounds(100, 100, 60, 255);
    }
    ~TAnimatedWindow() override { EndAnimation(this); }

    std::vector<int32_t> Heights;
    int Finished = 0;

protected:
    void CreateParams(TCreateParams& params) override
    {
        TCustomControl::CreateParams(params);
        params.Style = WS_POPUP;
        params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    }
    void Dispatch(TMessage& message) override
    {
        if (message.Msg == WM_PAINT) {
            EndAnimation(this);
        } else if (message.Msg == WM_WK_ANIMATIONSTEP) {
            AnimationStep(message);
            if (const TRegion* region = GetWindowRegion())
                Heights.push_back(region->Bounds().Height());
            return;
        } else if (message.Msg == WM_WK_ANIMATIONFINISHED) {
            ++Finished;
            return;
        }
        TCustomControl::Dispatch(message);
    }
};

class Animation : public ::testing::Test {
protected:
    Animation() { SetCursorPos({5, 5}); }
    UiTest::TUiApp FApp;
};

} // namespace

TEST_F(Animation, SlidesInStepsOf16ThenShowsTheWholeWindow)
{
    TAnimatedWindow window;
    StartAnimation(&window, 150, false, {wkadDown});
    EXPECT_TRUE(window.GetVisible());
    ASSERT_NE(window.GetWindowRegion(), nullptr);
    EXPECT_EQ(window.GetWindowRegion()->Bounds().Height(), 1);
    ASSERT_TRUE(UiTest::WaitUntil([&] { return window.Finished == 1; }));
    EXPECT_EQ(AnimatedWindow(), nullptr);
    EXPECT_EQ(window.GetWindowRegion(), nullptr);
    ASSERT_FALSE(window.Heights.empty());
    for (size_t i = 0; i < window.Heights.size(); ++i) {
        EXPECT_EQ(window.Heights[i] % 16, 0) << i;
        EXPECT_LE(window.Heights[i], 240) << i;
        if (i > 0) {
            EXPECT_GT(window.Heights[i], window.Heights[i - 1]) << i;
        }
    }
}

TEST_F(Animation, ANewStartOrAPaintFinishesTheRunningOne)
{
    TAnimatedWindow first, second;
    StartAnimation(&first, 10000, false, {wkadUp});
    ASSERT_TRUE(UiTest::WaitUntil([&] { return !first.Heights.empty(); }));
    StartAnimation(&second, 10000, false, {wkadLeft});
    EXPECT_EQ(AnimatedWindow(), &second);
    EXPECT_EQ(first.GetWindowRegion(), nullptr);
    UiTest::ProcessEvents();
    EXPECT_EQ(first.Finished, 1);
    // The second window's content changes: it paints, which ends it.
    second.Invalidate();
    second.Update();
    EXPECT_EQ(AnimatedWindow(), nullptr);
    EXPECT_EQ(second.GetWindowRegion(), nullptr);
}

TEST_F(Animation, TheMouseInsideThePopupShowsItAtOnce)
{
    TAnimatedWindow window;
    StartAnimation(&window, 10000, false, {wkadRight});
    UiTest::ProcessEvents();
    EXPECT_EQ(AnimatedWindow(), &window);
    // Elsewhere changes nothing; inside, the window shows whole.
    SetCursorPos({400, 400});
    UiTest::ProcessEvents();
    EXPECT_EQ(AnimatedWindow(), &window);
    SetCursorPos(window.ClientToScreen({10, 10}));
    ASSERT_TRUE(UiTest::WaitUntil([&] { return window.Finished == 1; }));
    EXPECT_EQ(window.GetWindowRegion(), nullptr);
}

TEST_F(Animation, TheProgramsEndFinishesARunningAnimation)
{
    // The window shows whole and the clock, which belongs to the running
    // animation, has gone with it.
    TAnimatedWindow window;
    StartAnimation(&window, 10000, false, {wkadDown});
    ASSERT_EQ(AnimatedWindow(), &window);
    RunFinalizations();
    EXPECT_EQ(AnimatedWindow(), nullptr);
    EXPECT_EQ(window.GetWindowRegion(), nullptr);
    UiTest::ProcessEvents();
    EXPECT_EQ(window.Finished, 1);
}

TEST_F(Animation, FadingWithoutACompositorSlidesAndNoDirectionShowsWhole)
{
    ASSERT_FALSE(CompositingManagerRunning());
    TAnimatedWindow window;
    StartAnimation(&window, 150, true, {});
    ASSERT_NE(window.GetWindowRegion(), nullptr);
    EXPECT_EQ(window.GetWindowRegion()->Bounds(), Bounds(0, 0, 1, 1));
    ASSERT_TRUE(UiTest::WaitUntil([&] { return window.Finished == 1; }));
    for (int32_t height : window.Heights)
        EXPECT_EQ(height, 255);
}

TEST_F(Animation, PopupsAnimateOnlyWhenOpenedWithoutASelection)
{
    // A popup menu shown by the mouse slides; one opened from the keyboard
    // with its first entry selected, or with animation off, shows at once.
    auto* form = FApp.App().CreateForm<TForm>();
    UiTest::ShowForm(form);
    TppWKPopupMenu menu(form);
    for (const char* caption : {"&Abrir", "&Salvar"}) {
        auto* item = new TppWKCustomItem(form);
        item->SetCaption(caption);
        menu.GetItems()->Add(item);
    }
    struct TCase {
        bool AnimationOn;
        bool SelectFirst;
        bool Animates;
    };
    for (const TCase c : {TCase{true, false, true}, TCase{true, true, false}, TCase{false, false, false}}) {
        ppWKSystemSettings().MenuAnimation = c.AnimationOn;
        bool animated = false;
        UiTest::TLoopScript script({[&] { animated = AnimatedWindow() != nullptr; }, [] { UiTest::Key(Qt::Key_Escape); }});
        menu.GetItems()->PopupModal(c.SelectFirst, false, {150, 150}, wkpaLeft);
        EXPECT_EQ(animated, c.Animates) << c.AnimationOn << c.SelectFirst;
        EXPECT_EQ(AnimatedWindow(), nullptr);
    }
    ppWKSystemSettings().MenuAnimation = true;
}
