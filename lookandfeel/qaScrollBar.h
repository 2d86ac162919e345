#pragma once
// A scroll bar that paints itself through its look-and-feel's painter: two
// arrow buttons, the thumb and the two page areas laid out in a view-info
// object; the hot and pressed parts follow the mouse; arrow and page steps
// repeat by a timer (the first after 400 ms, then every 60 ms) while the
// cursor stays on the pressed part; the thumb drag snaps back when the
// cursor leaves a zone around the bar (34 pixels along it, 136 across).

#include "lookandfeel/qaClasses.h"
#include "lookandfeel/qaLookAndFeelPainters.h"
#include "lookandfeel/qaLookAndFeels.h"
#include "lookandfeel/qeThemeManager.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

#include <functional>
#include <memory>

struct TqaScrollBarState {
    TqaScrollBarPart PressedPart = sbpNone;
    TqaScrollBarPart HotPart = sbpNone;
};

class TqaScrollBar;

// The rectangles of a bar's parts in its client area.
class TqaScrollBarViewInfo : public TObject {
    VELMIRA_CLASS(TqaScrollBarViewInfo, TObject)

public:
    explicit TqaScrollBarViewInfo(TqaScrollBar* scrollBar);

    // The arrows (each at most half the bar), then the thumb.
    virtual void CalculateRects();
    virtual void Calculate();
    // The page areas between the arrows and the thumb (none without one).
    void AdjustPageRects();
    void CalculateMinThumnailSize();
    void CalculateThumbnailRect();
    // Moves the thumb's start along the bar and the page areas with it.
    void SetThumbnailPos(const TPoint& pos);
    // The part under a client point, in the arrows-first order.
    TqaScrollBarPart HitTest(const TPoint& p) const;
    // The position the thumb stands for, within Min..Max.
    int32_t PositionFromThumb() const;

    const TRect& GetTopLeftArrowRect() const { return FTopLeftArrowRect; }
    const TRect& GetBottomRightArrowRect() const { return FBottomRightArrowRect; }
    const TRect& GetThumbnailRect() const { return FThumbnailRect; }
    const TRect& GetPageUpRect() const { return FPageUpRect; }
    const TRect& GetPageDownRect() const { return FPageDownRect; }
    int32_t GetThumbnailSize() const { return FThumbnailSize; }
    TqaScrollBar* GetScrollBar() const { return FScrollBar; }

private:
    bool Horizontal() const;
    // Along the bar: x for a horizontal bar, y for a vertical one.
    static int32_t Start(const TRect& r, bool horizontal) { return horizontal ? r.Left : r.Top; }
    static int32_t End(const TRect& r, bool horizontal) { return horizontal ? r.Right : r.Bottom; }
    // A rectangle from start to end along the bar, across its whole thickness.
    TRect Along(int32_t start, int32_t end) const;

    TRect FBottomRightArrowRect;
    TRect FPageDownRect;
    TRect FPageUpRect;
    TqaScrollBar* FScrollBar;
    TRect FThumbnailRect;
    int32_t FThumbnailSize = 0;
    TRect FTopLeftArrowRect;
};

class TqaScrollBar : public TCustomControl {
    VELMIRA_CLASS(TqaScrollBar, TCustomControl)

public:
    // Horizontal, 121 pixels long and as thick as the system's scroll
    // bars; range 0..100, no page, changes of 1.
    explicit TqaScrollBar(TComponent* owner);
    ~TqaScrollBar() override;

    // Out-of-range values (Max below Min, a page beyond the range) raise
    // EInvalidOperation and change nothing; the position is clamped, and a
    // change of it enables the bar.
    void SetScrollParams(int32_t min, int32_t max, int32_t position, int32_t pageSize, bool redraw = true);
    void SetParams(int32_t position, int32_t min, int32_t max);
    // Steps the position by the code, through OnScroll, kept in Min..Max.
    void ScrollBy(TScrollCode code);
    TqaButtonState GetPartState(TqaScrollBarPart part);
    // The view info, made (by CreateViewInfo) and laid out on first need.
    TqaScrollBarViewInfo* GetViewInfo();
    const TqaScrollBarState& GetState() const { return FState; }
    // The painter of the bar's look.
    TqaCustomLookAndFeelPainter* Painter() const;
    // The shortest thumb: the painter's.
    virtual int32_t GetMinThumbnailSize();

    TScrollBarKind GetKind() const { return FKind; }
    // Turning the bar swaps its width and height.
    void SetKind(TScrollBarKind value);
    int32_t GetMin() const { return FMin; }
    void SetMin(int32_t value) { SetScrollParams(value, FMax, FPosition, FPageSize); }
    int32_t GetMax() const { return FMax; }
    void SetMax(int32_t value) { SetScrollParams(FMin, value, FPosition, FPageSize); }
    int32_t GetPageSize() const { return FPageSize; }
    void SetPageSize(int32_t value) { SetScrollParams(FMin, FMax, FPosition, value); }
    int32_t GetPosition() const { return FPosition; }
    void SetPosition(int32_t value) { SetScrollParams(FMin, FMax, value, FPageSize); }
    int32_t GetSmallChange() const { return FSmallChange; }
    // 1..32767.
    void SetSmallChange(int32_t value);
    int32_t GetLargeChange() const { return FLargeChange; }
    void SetLargeChange(int32_t value);
    bool GetUnlimitedTracking() const { return FUnlimitedTracking; }
    void SetUnlimitedTracking(bool value) { FUnlimitedTracking = value; }
    TqaLookAndFeel* GetLookAndFeel() const { return FLookAndFeel.get(); }
    // Copies the settings into the bar's own.
    void SetLookAndFeel(TqaLookAndFeel* value);

    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;

    TNotifyEvent OnChange;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    std::function<void(TObject*, TScrollCode, int32_t&)> OnScroll;

protected:
    void Paint() override;
    void Dispatch(TMessage& message) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

    virtual void Change();
    virtual std::unique_ptr<TqaScrollBarViewInfo> CreateViewInfo();
    virtual void DrawScrollBar(TqaCanvas* canvas);
    virtual void DrawScrollBarBackground(TqaCanvas* canvas, const TRect& r);
    virtual void DrawScrollBarPart(TqaCanvas* canvas, const TRect& r, TqaScrollBarPart part,
                                   TqaButtonState state);
    virtual void DrawPart(TqaCanvas* canvas, const TRect& r, TqaScrollBarPart part);
    virtual bool IsButtonHotTrack();
    // Fires OnScroll, which may change the position.
    virtual void Scroll(TScrollCode code, int32_t& position);

    // Ends a press: the thumb's position is reported, the timer stops, both
    // parts clear (also on cancel mode, disabling and hiding).
    void CancelPress();
    // The repeat: steps once more while the bar holds the mouse, going on
    // only while the cursor stays on the pressed part.
    void TimerTick(TObject* sender);
    TqaTimer* Timer() const { return FTimer.get(); }

private:
    void LookAndFeelChanged(TqaLookAndFeel* sender, TqaLookAndFeelValues changed);
    void ThemeChanged();
    // The view laid out again, when it exists.
    void Recalculate();
    void DragThumb(const TPoint& p);
    bool CursorOnPressedPart();
    int32_t Clamped(int32_t position) const;

    TPoint FDownMousePos;
    TScrollBarKind FKind = sbHorizontal;
    int32_t FLargeChange = 1;
    int32_t FSmallChange = 1;
    std::unique_ptr<TqaLookAndFeel> FLookAndFeel;
    int32_t FMax = 100;
    int32_t FMin = 0;
    int32_t FPageSize = 0;
    int32_t FPosition = 0;
    int32_t FSavePosition = 0;
    TPoint FSaveThumbnailPos;
    std::unique_ptr<TqeThemeChangedNotificator> FThemeChangedNotificator;
    std::unique_ptr<TqaTimer> FTimer;
    bool FUnlimitedTracking = false;
    TqaScrollBarState FState;
    std::unique_ptr<TqaScrollBarViewInfo> FViewInfo;
};

// The scroll notifications a parent hands the bar (WM_HSCROLL and
// WM_VSCROLL reflected); WParam's low word is the scroll code.
constexpr uint32_t CN_HSCROLL = CN_BASE + 0x0114, CN_VSCROLL = CN_BASE + 0x0115;

// What a press on a part scrolls by.
TScrollCode ScrollCodeOfPart(TqaScrollBarPart part);
