#include "report/toolbar/ppWKDAnim.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PainterCanvas.h"
#include "platform/ui/Forms.h"
#include "platform/ui/MessageQueue.h"

#include <chrono>

namespace {

using TClock = std::chrono::steady_clock;

constexpr int32_t ppWKFadeStart = 32;
constexpr uintptr_t ppWKTickTimer = 1;

// The running animation. The clock stands in for a worker thread: it only
// reads the time and the cursor and posts steps; everything drawn is drawn
// when the window handles the step.
struct TAnimation {
    TWinControl* Window = nullptr;
    int32_t Time = 0;
    bool Blend = false;
    TppWKAnimationDirection Direction;
    int32_t Width = 0;
    int32_t Height = 0;
    std::unique_ptr<TBitmap> Snapshot;
    int32_t Step = 0;
    bool Finished = false;
    bool StepPending = false;
    TPoint LastCursor;
    TRect ClientScreenRect;
    TClock::time_point Start;
    std::unique_ptr<TMessageWindow> Clock;
};

TAnimation& Animation()
{
    static TAnimation animation;
    return animation;
}

// Counts the animations started; never reset, so that steps of an earlier
// one are told apart.
uint32_t& Sequence()
{
    static uint32_t sequence = 0;
    return sequence;
}

void PostStep()
{
    PostMessage(Animation().Window, WM_WK_ANIMATIONSTEP, 0, static_cast<intptr_t>(Sequence()));
}

void StopClock(TAnimation& a)
{
    a.Finished = true;
    a.Clock->KillTimer(ppWKTickTimer);
    PostStep();
}

// One turn of the clock: the step due now, a step message when it grew,
// and a wait until the next one is due.
void Tick()
{
    TAnimation& a = Animation();
    a.Clock->KillTimer(ppWKTickTimer);
    const int64_t elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - a.Start).count();
    const int64_t target = (255 * elapsed + a.Time / 2) / a.Time;
    const int64_t step16 = target & ~int64_t{15};
    if (target < 0 || step16 > 240 || elapsed >= a.Time)
        return StopClock(a);
    const TPoint cursor = GetCursorPos();
    if (cursor != a.LastCursor) {
        // The user already points into the popup: show it whole at once.
        if (a.ClientScreenRect.Contains(cursor.X, cursor.Y))
            return StopClock(a);
        a.LastCursor = cursor;
    }
    if (a.Step < step16) {
        a.Step = static_cast<int32_t>(step16);
        if (!a.StepPending) {
            a.StepPending = true;
            PostStep();
        }
        a.Clock->SetTimer(ppWKTickTimer, 0);
        return;
    }
    const int64_t wait = std::max<int64_t>(1, (a.Step - target + 16) * a.Time / 255);
    a.Clock->SetTimer(ppWKTickTimer, static_cast<uint32_t>(wait));
}

// The part of the window a slide shows at a step, and where the snapshot
// goes: it moves in from the side it comes from. At least one row or
// column shows, so that the window is on the screen from the start.
TRect SlideRect(const TAnimation& a, int32_t step)
{
    const int32_t h = a.Height, w = a.Width;
    const int32_t shownH = std::max(1, h * step / 255), shownW = std::max(1, w * step / 255);
    const int32_t dy = a.Direction.Contains(wkadDown) ? shownH - h : a.Direction.Contains(wkadUp) ? h - shownH : 0;
    const int32_t dx = a.Direction.Contains(wkadRight) ? shownW - w : a.Direction.Contains(wkadLeft) ? w - shownW : 0;
    if (step == 0 && dx == 0 && dy == 0)
        return Bounds(0, 0, 1, 1);
    return Bounds(dx, dy, w, h);
}

void ShowSlide(TAnimation& a)
{
    const TRect r = SlideRect(a, a.Step);
    TRegion region(r);
    region = TRegion::Combine(region, TRegion(Bounds(0, 0, a.Width, a.Height)), RGN_AND);
    a.Window->SetWindowRegion(&region);
    TPoint origin;
    TRect clip;
    TPainterCanvas canvas(a.Window->PaintTarget(origin, clip));
    canvas.Draw(r.Left, r.Top, a.Snapshot.get());
}

void Finish()
{
    // Taken out first: the window may paint meanwhile, and a paint ends the
    // animation, which then runs no longer. The last frame is the whole
    // window as it paints itself.
    TAnimation done = std::move(Animation());
    Animation() = TAnimation{};
    if (done.Blend)
        done.Window->SetWindowAlpha(255);
    else
        done.Window->SetWindowRegion(nullptr);
    done.Window->Invalidate();
    PostMessage(done.Window, WM_WK_ANIMATIONFINISHED);
}

// A clock left running at the program's end would tick into a window
// system that is going.
void EndAtShutDown()
{
    EndAnimation(nullptr);
}

} // namespace

TWinControl* AnimatedWindow()
{
    return Animation().Window;
}

void StartAnimation(TWinControl* wnd, int32_t time, bool fade, const TppWKAnimationDirection& direction)
{
    EndAnimation(nullptr);
    AddFinalization(EndAtShutDown);
    TAnimation& a = Animation();
    a = TAnimation{};
    a.Time = std::max(1, time);
    a.Direction = direction;
    a.Blend = fade && CompositingManagerRunning();
    a.LastCursor = GetCursorPos();
    const TPoint client = wnd->ClientToScreen({0, 0});
    a.ClientScreenRect = Bounds(client.X, client.Y, wnd->GetClientWidth(), wnd->GetClientHeight());
    a.Width = wnd->GetWidth();
    a.Height = wnd->GetHeight();
    // What the window shows is painted now, so that showing it draws the
    // snapshot's pixels instead of painting (a paint finishes the animation).
    wnd->PaintBuffer();
    a.Snapshot = std::make_unique<TBitmap>(a.Width, a.Height);
    wnd->PrintWindow(*a.Snapshot->GetCanvas(), PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT | PRF_CHILDREN);
    a.Window = wnd;
    if (a.Blend) {
        a.Step = ppWKFadeStart;
        wnd->SetWindowAlpha(ppWKFadeStart);
    } else {
        ShowSlide(a);
    }
    wnd->SetVisible(true);
    a.Clock = std::make_unique<TMessageWindow>([](TMessage& message) {
        if (message.Msg == WM_TIMER)
            Tick();
    });
    ++Sequence();
    a.Start = TClock::now();
    a.Clock->SetTimer(ppWKTickTimer, 0);
}

void EndAnimation(TWinControl* wnd)
{
    TAnimation& a = Animation();
    if (!a.Window || (wnd && wnd != a.Window))
        return;
    a.Clock->KillTimer(ppWKTickTimer);
    Finish();
}

void AnimationStep(const TMessage& message)
{
    TAnimation& a = Animation();
    if (!a.Window || static_cast<uint32_t>(message.LParam) != Sequence())
        return;
    if (a.Finished) {
        EndAnimation(a.Window);
        return;
    }
    a.StepPending = false;
    if (a.Blend) {
        a.Window->SetWindowAlpha(a.Step);
        return;
    }
    ShowSlide(a);
    // Shows the pixels put there; a window whose content changed paints
    // instead, which ends the animation.
    a.Window->Update();
}
