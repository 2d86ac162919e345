/*
 * Keeps the page grid's scale, the scroll bars and the renderer's view in step. Bar movements
 * arrive through Scroll, hand drags through MouseMoveEvent, page jumps and zooms through GotoPage
 * and SetScale; these work out a view position in scaled pixels and pass it to the renderer's
 * UpdateImage. Code here that moves the bars itself first raises the shared SettingBars flag, so
 * that Scroll ignores the echo. Bar and mouse input reaches this object only after Init has hooked
 * up the handlers.
 */
#include "report/preview/ppPageControl.h"

#include "report/foundation/ppDesignEventHub.h"
#include "report/foundation/ppUnits.h"
#include "report/preview/ppPageGrid.h"
#include "report/preview/ppPageRenderer.h"
#include "report/preview/ppScrollBox.h"
#include "report/preview/ppThreadedPageCache.h"
#include "report/preview/ppViewr.h"

#include <algorithm>
#include <cmath>

namespace {

// Sets the bars without hearing them: the caller updates the renderer itself.
class TSettingBars {
public:
    // The earlier value is saved and put back because scopes nest: RefreshScrollBars holds one
    // while ShowScreenPosition opens another, which must not lower the flag for the outer one.
    explicit TSettingBars(bool& aFlag) : FFlag(aFlag), FSaved(aFlag) { FFlag = true; }
    ~TSettingBars() { FFlag = FSaved; }
    TSettingBars(const TSettingBars&) = delete;
    TSettingBars& operator=(const TSettingBars&) = delete;

private:
    bool& FFlag;
    bool FSaved;
};

// One flag for the whole process, shared by every page control; Scroll returns at once while it is
// true.
bool SettingBars = false;

// The renderer keeps the page it was given as current while the view moves.
class TPageNavScope {
public:
    // Ends with false whatever the mode was before, so these scopes must not be nested: an inner
    // one would switch the mode off for the outer.
    explicit TPageNavScope(TppPageRenderer* aRenderer) : FRenderer(aRenderer) { FRenderer->SetPageNav(true); }
    ~TPageNavScope() { FRenderer->SetPageNav(false); }
    TPageNavScope(const TPageNavScope&) = delete;
    TPageNavScope& operator=(const TPageNavScope&) = delete;

private:
    TppPageRenderer* FRenderer;
};

} // namespace

// Init looks the three handlers up by these strings through MethodAddress, so a renamed entry has
// to change in both places.
VELMIRA_CLASS_INFO(TppPageControl, table)
{
    table.Method("MouseDownEvent", &TppPageControl::MouseDownEvent);
    table.Method("MouseMoveEvent", &TppPageControl::MouseMoveEvent);
    table.Method("MouseUpEvent", &TppPageControl::MouseUpEvent);
}

TppPageControl::TppPageControl(TppPageGrid* aPageGrid, TppPageRenderer* aPageRenderer,
                               TppThreadedPageCache* aPageCache, TppViewer* aViewer)
    : TComponent(nullptr), FPageCache(aPageCache), FPageGrid(aPageGrid), FPageRenderer(aPageRenderer),
      FViewer(aViewer)
{
}

TppPageControl::~TppPageControl()
{
    FViewer->GetmcMouseDown()->RemoveNotify(this);
    FViewer->GetmcMouseMove()->RemoveNotify(this);
    FViewer->GetmcMouseUp()->RemoveNotify(this);
}

void TppPageControl::Init()
{
    if (FInitialized)
        return;
    FInitialized = true;
    TppScrollablePaintBox* bars = FViewer->GetScrollablePaintBox();
    TScrollBar* horizontal = bars->GetHorizontalScrollBar();
    TScrollBar* vertical = bars->GetVerticalScrollbar();
    horizontal->OnScroll = [this](TObject*, TScrollCode aCode, int32_t& aPos) { Scroll(false, aCode, aPos); };
    // The event carries no position, so it is read into a local. The limited value Scroll writes
    // back stays there, whereas OnScroll hands its own reference through.
    horizontal->OnChange = [this, horizontal](TObject*) {
        int32_t pos = horizontal->GetPosition();
        Scroll(false, scPosition, pos);
    };
    vertical->OnScroll = [this](TObject*, TScrollCode aCode, int32_t& aPos) { Scroll(true, aCode, aPos); };
    vertical->OnChange = [this, vertical](TObject*) {
        int32_t pos = vertical->GetPosition();
        Scroll(true, scPosition, pos);
    };
    FViewer->GetmcMouseMove()->AddNotify({this, MethodAddress(QStringLiteral("MouseMoveEvent"))});
    FViewer->GetmcMouseDown()->AddNotify({this, MethodAddress(QStringLiteral("MouseDownEvent"))});
    FViewer->GetmcMouseUp()->AddNotify({this, MethodAddress(QStringLiteral("MouseUpEvent"))});
    FPageRenderer->Init();
}

bool TppPageControl::GetEnableScroll() const
{
    return FEnableScroll && !FPageRenderer->GetGenerating();
}

// Reads the FEnableScroll field and not GetEnableScroll, so generating pages does not make this
// false and RefreshScrollBars can still size the bars.
bool TppPageControl::GetEnabled() const
{
    return FEnableNav && FEnableScroll && FEnableDisplayChange && FEnableZoom;
}

void TppPageControl::SetEnabled(bool aValue)
{
    FEnableNav = FEnableScroll = FEnableDisplayChange = FEnableZoom = aValue;
}

TPoint TppPageControl::ScrollableArea() const
{
    const TRect& margin = FPageRenderer->GetScreenMargin();
    return {FPageGrid->GetWidth() + margin.Left + margin.Right, FPageGrid->GetHeight() + margin.Top + margin.Bottom};
}

int32_t TppPageControl::DoubleDeadSpace() const
{
    return ppRoundToInt32(2.0L * FPageRenderer->GetDeadSpace() * FScale);
}

TppPageDisplayType TppPageControl::GetPageDisplay() const
{
    return FPageRenderer->GetPageDisplay();
}

void TppPageControl::SetPageDisplay(TppPageDisplayType aValue)
{
    if (!FEnableDisplayChange)
        return;
    FPageRenderer->SetPageDisplay(aValue);
    RefreshScrollBars();
}

void TppPageControl::SetScale(double aScale)
{
    if (!FEnableZoom || aScale == FScale)
        return;
    // Where the view's top and left lie in the current page's row and
    // column, measured before the grid takes the new scale.
    const TppPageInfo page = FPageGrid->GetPageInfo(FPageRenderer->GetRelativePageNo());
    const TppScreenInfo& screen = FPageRenderer->GetCurrentScreenInfo();
    // Positive when the view starts below the top of the page's row, zero or negative when the row
    // starts at or inside the view's edge; KeptEdge relies on this sign.
    const int32_t intoRow = screen.PosY - FPageGrid->ScaledRowTop(page.RowNo);
    const int32_t intoColumn = screen.PosX - FPageGrid->ScaledColumnLeft(page.ColumnNo);
    const double drawnAt = FPageRenderer->GetScale();
    FScale = aScale;
    FPageGrid->SetScale(aScale);
    // The bars get the new range before the view moves. ShowScreenPosition sets them once more
    // below, because UpdateImage may change the position they have to show.
    RefreshScrollBars();
    if (FScaleRefresh && !FNavigating && !FPageRenderer->GetGenerating()) {
        // The same place of the sheet would be another page at another
        // scale: the page in view stays in view and current. A whole page
        // shows from its corner, as a page jump does; any other zoom keeps
        // the share of the page before the view's edge, or brings the
        // page's edge to the view's when the page began inside the view.
        const double ratio = FViewer->GetZoomSetting() == zsWholePage || drawnAt <= 0 ? 0 : aScale / drawnAt;
        const int32_t x = KeptEdge(intoColumn, FPageGrid->ScaledColumnLeft(page.ColumnNo), page.ColumnNo, ratio);
        const int32_t y = KeptEdge(intoRow, FPageGrid->ScaledRowTop(page.RowNo), page.RowNo, ratio);
        {
            const TPageNavScope keepPage(FPageRenderer);
            FPageRenderer->UpdateImage(x, y, FScale);
        }
        ShowScreenPosition();
    }
    // Switching the refresh off holds for one scale change; a call that returned at the top does
    // not use it up.
    FScaleRefresh = true;
}

int32_t TppPageControl::KeptEdge(int32_t aInto, int32_t aStart, int32_t aLineNo, double aRatio)
{
    // Zooming from 0.5 to 1.0 gives ratio 2: a view 30 pixels into a row that now starts at 1000
    // goes to 1060. With ratio 0 the same row gives 1000 if it is row 3, and 0 if it is row 1.
    if (aInto > 0 && aRatio > 0)
        return aStart + static_cast<int32_t>(std::trunc(aInto * aRatio));
    // The sheet's margin stays in view before the first row or column.
    return aLineNo >= 2 ? aStart : 0;
}

void TppPageControl::ShowScreenPosition()
{
    TppScrollablePaintBox* bars = FViewer->GetScrollablePaintBox();
    const TppScreenInfo& screen = FPageRenderer->GetCurrentScreenInfo();
    const TSettingBars setting(SettingBars);
    bars->GetHorizontalScrollBar()->SetPosition(screen.PosX);
    bars->GetVerticalScrollbar()->SetPosition(screen.PosY);
}

void TppPageControl::SetScrollPosition(int32_t aX, int32_t aY)
{
    TppScrollablePaintBox* bars = FViewer->GetScrollablePaintBox();
    {
        const TSettingBars setting(SettingBars);
        TScrollBar* vertical = bars->GetVerticalScrollbar();
        vertical->SetPosition(std::min(aY, vertical->GetMax()));
        bars->GetHorizontalScrollBar()->SetPosition(aX);
    }
    FPageRenderer->UpdateImage(aX, aY, FPageRenderer->GetScale());
}

void TppPageControl::GotoPage(int32_t aPageNo)
{
    if (!FEnableNav || aPageNo <= 0 || aPageNo > FPageCache->GetPageCount())
        return;
    {
        const TPageNavScope keepPage(FPageRenderer);
        FPageRenderer->SetRelativePageNo(aPageNo);
        const TppPageInfo info = FPageGrid->GetPageInfo(aPageNo);
        // Outside continuous display the grid holds one row, so the target's row must be loaded
        // before positions are taken from it. With two pages to a row, page 5 lies in absolute row
        // 3.
        if (!FPageGrid->Continuous()) {
            FPageGrid->Clear();
            FPageGrid->GenerateRow(info.AbsoluteRowNo);
        }
        int32_t x = 0;
        // A view that would run past the sheet's right edge is aligned to that edge. A sheet
        // narrower than the viewer makes x negative, which the max below turns into 0.
        if (FPageGrid->ScaledColumnLeft(info.ColumnNo) + FViewer->GetWidth() > FPageGrid->GetWidth())
            x = FPageGrid->GetWidth() - FViewer->GetWidth();
        else if (info.ColumnNo >= 2)
            x = FPageGrid->ScaledColumnLeft(info.ColumnNo);
        x = std::max(x, 0);
        const int32_t sep = FPageGrid->ScaledPageSeparation();
        int32_t y = 0;
        if (FPageGrid->ScaledRowTop(info.RowNo) + FViewer->GetHeight() > FPageGrid->GetHeight())
            y = FPageGrid->GetHeight() - FViewer->GetHeight();
        else if (info.RowNo >= 2)
            y = FPageGrid->ScaledRowTop(info.RowNo) - sep;
        // With sheet height 3000, view height 800 and separation 10, a row top of 1000 goes to 990
        // and back to 1000; a row top of 2500 overruns, so 2200 becomes 2210. Zero and negative
        // values end at 0.
        y = y < 0 ? 0 : (y > 0 ? y + sep : 0);
        SetScrollPosition(x, y);
    }
    // Called after the scope above has closed, so handlers run with the renderer's page navigation
    // mode off.
    FViewer->DoOnPageChange();
}

void TppPageControl::RefreshScrollBars()
{
    if (FPageGrid->GetPageCount() == 0 || FPageRenderer->IsUpdating() || !GetEnabled())
        return;
    // The refresh is put off, not dropped: Scroll runs it on scEndScroll when FScrollBarRefresh is
    // set.
    if (FScrolling) {
        // Moving the bars under a dragged thumb would fight the user.
        FScrollBarRefresh = true;
        return;
    }
    FViewer->SetEraseBackground(false);
    FScrollBarChange = true;
    const int32_t d2 = DoubleDeadSpace();
    TppScrollablePaintBox* bars = FViewer->GetScrollablePaintBox();
    TScrollBar* horizontal = bars->GetHorizontalScrollBar();
    TScrollBar* vertical = bars->GetVerticalScrollbar();
    const TSettingBars setting(SettingBars);
    horizontal->SetVisible(FViewer->GetWidth() < d2 + FPageGrid->GetWidth());
    vertical->SetVisible(FViewer->GetHeight() < d2 + FPageGrid->GetHeight());
    const TPoint area = ScrollableArea();
    // The old page size could exceed a smaller new maximum, say 800 against an area of 500, so it
    // drops to 1 while the maximum changes.
    horizontal->SetPageSize(1);
    vertical->SetPageSize(1);
    horizontal->SetMax(area.X);
    vertical->SetMax(area.Y);
    horizontal->SetPageSize(FViewer->GetWidth());
    vertical->SetPageSize(FViewer->GetHeight());
    ShowScreenPosition();
}

void TppPageControl::Scroll(bool aVertical, TScrollCode aScrollCode, int32_t& aScrollPos)
{
    if (SettingBars || !GetEnableScroll())
        return;
    if (aVertical && aScrollCode == scTrack)
        FScrolling = true;
    if (aVertical && aScrollCode == scEndScroll) {
        FScrolling = false;
        if (FScrollBarRefresh) {
            FScrollBarRefresh = false;
            RefreshScrollBars();
        }
    }
    const TppScreenInfo& screen = FPageRenderer->GetCurrentScreenInfo();
    const TPoint area = ScrollableArea();
    const int32_t limit = aVertical ? area.Y - FViewer->GetHeight() : area.X - FViewer->GetWidth();
    const int32_t current = aVertical ? screen.PosY : screen.PosX;
    if (aScrollPos != current || aScrollPos > limit) {
        // The order matters when the view is larger than the area: area 1000 and view 1200 give
        // limit -200, so position 50 becomes -200 by the min and then 0 by the max.
        aScrollPos = std::max(std::min(aScrollPos, limit), 0);
        const int32_t x = aVertical ? screen.PosX : aScrollPos;
        const int32_t y = aVertical ? aScrollPos : screen.PosY;
        FPageRenderer->UpdateImage(x, y, FPageRenderer->GetScale());
        FViewer->UpdateScrollPos(x, y);
    }
    FViewer->GetWalkieTalkie()->SendEventNotify(FViewer->GetWalkieTalkie(), ppevPageControlScroll, nullptr);
}

void TppPageControl::MouseDownEvent(TObject*, TObject* aParameters)
{
    const auto* params = dynamic_cast<TppMouseEventParams*>(aParameters);
    if (!params || FViewer->GetMouseMode() != vmmScroll || params->GetButton() != mbLeft)
        return;
    FHandScroll = true;
    FMousePosX = params->GetX();
    FMousePosY = params->GetY();
}

// The mouse mode decides what a left release means: in vmmScroll it ends the hand scroll, in any
// other mode it zooms.
void TppPageControl::MouseUpEvent(TObject*, TObject* aParameters)
{
    const auto* params = dynamic_cast<TppMouseEventParams*>(aParameters);
    if (!params || params->GetButton() != mbLeft)
        return;
    if (FViewer->GetMouseMode() == vmmScroll) {
        FHandScroll = false;
        FMousePosX = 0;
        FMousePosY = 0;
        return;
    }
    // Shift alone zooms out; anything else, Shift with Ctrl included, in.
    const TShiftState shift = params->GetShift();
    const bool shiftAlone = shift.Contains(ssShift) && !shift.Contains(ssCtrl) && !shift.Contains(ssAlt);
    FViewer->PerformMouseZoom(shiftAlone ? -20 : 20);
}

void TppPageControl::MouseMoveEvent(TObject*, TObject* aParameters)
{
    const auto* params = dynamic_cast<TppMouseEventParams*>(aParameters);
    if (!params || !GetEnableScroll() || !FHandScroll)
        return;
    TppScrollablePaintBox* bars = FViewer->GetScrollablePaintBox();
    TScrollBar* horizontal = bars->GetHorizontalScrollBar();
    TScrollBar* vertical = bars->GetVerticalScrollbar();
    // The sheet follows the hand, so the bar moves against the mouse: from x 150 to 120 takes a
    // bar at 200 to 230. The limit is kept at 0 or more because std::clamp needs a lower bound no
    // greater than the upper.
    auto drag = [](TScrollBar* aBar, int32_t aFrom, int32_t aTo) {
        if (!aBar->GetVisible())
            return;
        const int32_t limit = std::max(aBar->GetMax() - aBar->GetPageSize(), 0);
        aBar->SetPosition(std::clamp(aBar->GetPosition() + aFrom - aTo, 0, limit));
    };
    {
        const TSettingBars setting(SettingBars);
        drag(horizontal, FMousePosX, params->GetX());
        drag(vertical, FMousePosY, params->GetY());
    }
    // The positions are read back from the bars after limiting, and both axes go into one update.
    FPageRenderer->UpdateImage(horizontal->GetPosition(), vertical->GetPosition(), FPageRenderer->GetScale());
    FMousePosX = params->GetX();
    FMousePosY = params->GetY();
}
