#pragma once
// Connects the continuous viewer's controls to the page renderer: sizes and
// places the two scroll bars from the page grid, turns bar movements, hand
// dragging and zoom clicks into renderer updates, and moves the view to a
// page.

#include "platform/core/Classes.h"
#include "platform/ui/Forms.h"
#include "report/foundation/ppTypes.h"

#include <cstdint>

class TppPageGrid;
class TppPageRenderer;
class TppThreadedPageCache;
class TppViewer;

class TppPageControl : public TComponent {
    VELMIRA_CLASS(TppPageControl, TComponent)

public:
    TppPageControl(TppPageGrid* aPageGrid, TppPageRenderer* aPageRenderer, TppThreadedPageCache* aPageCache,
                   TppViewer* aViewer);
    ~TppPageControl() override;

    // Once, when the first page arrives: the bars and the mouse are heard.
    void Init();
    void RefreshScrollBars();
    void GotoPage(int32_t aPageNo);
    // The scroll bars' position, the vertical one limited to its range.
    void SetScrollPosition(int32_t aX, int32_t aY);

    TppPageDisplayType GetPageDisplay() const;
    void SetPageDisplay(TppPageDisplayType aValue);
    double GetScale() const { return FScale; }
    void SetScale(double aScale);
    bool GetScaleRefresh() const { return FScaleRefresh; }
    void SetScaleRefresh(bool aValue) { FScaleRefresh = aValue; }
    bool GetScrollBarChange() const { return FScrollBarChange; }
    void SetScrollBarChange(bool aValue) { FScrollBarChange = aValue; }
    bool GetNavigating() const { return FNavigating; }
    void SetNavigating(bool aValue) { FNavigating = aValue; }
    bool GetEnableNav() const { return FEnableNav; }
    void SetEnableNav(bool aValue) { FEnableNav = aValue; }
    // Off while the renderer generates.
    bool GetEnableScroll() const;
    void SetEnableScroll(bool aValue) { FEnableScroll = aValue; }
    bool GetEnableDisplayChange() const { return FEnableDisplayChange; }
    void SetEnableDisplayChange(bool aValue) { FEnableDisplayChange = aValue; }
    bool GetEnableZoom() const { return FEnableZoom; }
    void SetEnableZoom(bool aValue) { FEnableZoom = aValue; }
    bool GetEnabled() const;
    void SetEnabled(bool aValue);
    // The sheet with its margins.
    TPoint ScrollableArea() const;

    // The viewer's mouse.
    void MouseDownEvent(TObject* Sender, TObject* aParameters);
    void MouseMoveEvent(TObject* Sender, TObject* aParameters);
    void MouseUpEvent(TObject* Sender, TObject* aParameters);

private:
    void Scroll(bool aVertical, TScrollCode aScrollCode, int32_t& aScrollPos);
    int32_t DoubleDeadSpace() const;
    // The view's edge at a new scale: aInto pixels into the page's row or
    // column (starting at aStart at that scale) grown by aRatio; the line's
    // start when the page began inside the view or aRatio is 0.
    static int32_t KeptEdge(int32_t aInto, int32_t aStart, int32_t aLineNo, double aRatio);
    // The bars where the renderer's view is, unheard.
    void ShowScreenPosition();

    TppThreadedPageCache* FPageCache;
    TppPageGrid* FPageGrid;
    TppPageRenderer* FPageRenderer;
    double FScale = 0;
    TppViewer* FViewer;
    bool FNavigating = false;
    bool FScrolling = false;
    bool FScrollBarRefresh = false;
    bool FScrollBarChange = false;
    bool FScaleRefresh = true;
    bool FInitialized = false;
    bool FEnableNav = true;
    bool FEnableScroll = true;
    bool FEnableDisplayChange = true;
    bool FEnableZoom = true;
    bool FHandScroll = false;
    int32_t FMousePosX = 0;
    int32_t FMousePosY = 0;
};
