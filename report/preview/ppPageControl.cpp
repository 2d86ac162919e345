#include "report/preview/ppPageControl.h"

#include "report/foundation/ppDesignEventHub.h"
#include "report/foundation/ppUnits.h"
#include "report/preview/ppPageGrid.h"
#include "report/preview/ppPageRenderer.h"
#include "report/preview/ppScrollBox.h"
#include "report/preview/ppThreadedPageCache.h"
#include "report/preview/ppViewr.h"

#include <algorithm>

namespace {

// Sets the bars without hearing them: the caller updates the renderer itself.
class TSettingBars {
public:
    explicit TSettingBars(bool& aFlag) : FFlag(aFlag), FSaved(aFlag) { FFlag = true; }
    ~TSettingBars() { FFlag = FSaved; }
    TSettingBars(const TSettingBars&) = delete;
    TSettingBars& operator=(const TSettingBars&) = delete;

private:
    bool& FFlag;
    bool FSaved;
};

bool SettingBars = false;

} // namespace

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
    FScale = aScale;
    FPageGrid->SetScale(aScale);
    RefreshScrollBars();
    if (FScaleRefresh && !FNavigating && !FPageRenderer->GetGenerating()) {
        const TppScreenInfo& screen = FPageRenderer->GetCurrentScreenInfo();
        const int32_t d2 = DoubleDeadSpace();
        const int32_t x = screen.PosX + FViewer->GetWidth() < d2 + FPageGrid->GetWidth() ? screen.PosX : 0;
        const int32_t y = screen.PosY + FViewer->GetHeight() < d2 + FPageGrid->GetHeight() ? screen.PosY : 0;
        FPageRenderer->UpdateImage(x, y, FScale);
    }
    FScaleRefresh = true;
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
    FPageRenderer->SetPageNav(true);
    try {
        FPageRenderer->SetRelativePageNo(aPageNo);
        const TppPageInfo info = FPageGrid->GetPageInfo(aPageNo);
        if (!FPageGrid->Continuous()) {
            FPageGrid->Clear();
            FPageGrid->GenerateRow(info.AbsoluteRowNo);
        }
        int32_t x = 0;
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
        y = y < 0 ? 0 : (y > 0 ? y + sep : 0);
        SetScrollPosition(x, y);
    } catch (...) {
        FPageRenderer->SetPageNav(false);
        throw;
    }
    FPageRenderer->SetPageNav(false);
    FViewer->DoOnPageChange();
}

void TppPageControl::RefreshScrollBars()
{
    if (FPageGrid->GetPageCount() == 0 || FPageRenderer->IsUpdating() || !GetEnabled())
        return;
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
    horizontal->SetPageSize(1);
    vertical->SetPageSize(1);
    horizontal->SetMax(area.X);
    vertical->SetMax(area.Y);
    horizontal->SetPageSize(FViewer->GetWidth());
    vertical->SetPageSize(FViewer->GetHeight());
    const TppScreenInfo& screen = FPageRenderer->GetCurrentScreenInfo();
    horizontal->SetPosition(screen.PosX);
    vertical->SetPosition(screen.PosY);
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
    FPageRenderer->UpdateImage(horizontal->GetPosition(), vertical->GetPosition(), FPageRenderer->GetScale());
    FMousePosX = params->GetX();
    FMousePosY = params->GetY();
}
