#pragma once
// Common controls: a page control with its tab sheets, and up-down buttons.

#include "platform/ui/StdCtrls.h"

#include <functional>
#include <vector>

class TPageControl;

// TTabSheet: one page of a page control; its Caption is its tab's text.
class TTabSheet : public TCustomControl {
    VELMIRA_CLASS(TTabSheet, TCustomControl)

public:
    explicit TTabSheet(TComponent* owner);
    ~TTabSheet() override;

    TPageControl* GetPageControl() const { return FPageControl; }
    // Moves the sheet to the end of the page control's pages (null takes it out).
    void SetPageControl(TPageControl* value);
    // The sheet's place among the pages, -1 outside a page control.
    int32_t GetPageIndex() const;
    bool GetTabVisible() const { return FTabVisible; }
    void SetTabVisible(bool value);

protected:
    void Dispatch(TMessage& message) override;
    void Paint() override;

private:
    friend class TPageControl;
    TPageControl* FPageControl = nullptr;
    bool FTabVisible = true;
};

// TPageControl: tabs along the top and the active sheet below them in a
// raised frame. A click on a tab, Ctrl+Tab (Ctrl+Shift+Tab back) or, with the
// focus on the control, the Left and Right keys change the page: OnChanging
// may refuse, OnChange follows.
class TPageControl : public TCustomControl {
    VELMIRA_CLASS(TPageControl, TCustomControl)

public:
    // 289 x 193, tab stop.
    explicit TPageControl(TComponent* owner);
    ~TPageControl() override;

    int32_t GetPageCount() const { return static_cast<int32_t>(FPages.size()); }
    // EListError outside the pages.
    TTabSheet* GetPage(int32_t index) const;
    TTabSheet* GetActivePage() const { return FActivePage; }
    // Shows the sheet (one of this control's, or null for none) without
    // asking OnChanging.
    void SetActivePage(TTabSheet* value);
    int32_t GetActivePageIndex() const { return FActivePage ? FActivePage->GetPageIndex() : -1; }
    void SetActivePageIndex(int32_t value);
    // The next (or previous) page with a visible tab after current, wrapping.
    TTabSheet* FindNextPage(TTabSheet* current, bool goForward) const;
    // Selects as the user does: asks OnChanging, then fires OnChange.
    void SelectNextPage(bool goForward);
    // The tab's rectangle in client coordinates (empty for a hidden tab).
    TRect TabRect(int32_t index);
    // The page under a client point among the tabs, -1 for none.
    int32_t IndexOfTabAt(int32_t x, int32_t y);

    std::function<void(TObject*)> OnChange;
    std::function<void(TObject*, bool&)> OnChanging;

protected:
    void AdjustClientRect(TRect& rect) override;
    void Dispatch(TMessage& message) override;
    void Paint() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
    friend class TTabSheet;
    void InsertPage(TTabSheet* page);
    void RemovePage(TTabSheet* page);
    void ChangeByUser(TTabSheet* page);
    int32_t TabHeight();

    std::vector<TTabSheet*> FPages;
    TTabSheet* FActivePage = nullptr;
};

VELMIRA_ENUM(TUDBtnType, uint8_t, btNext, btPrev)

// TUpDown: a pair of arrow buttons stepping Position by Increment between
// Min and Max (wrapping round with Wrap). Held down, a button repeats. An
// Associate control sits to the left and shows the position as its text.
// OnChanging may refuse a step; OnClick tells which button stepped.
class TUpDown : public TCustomControl {
    VELMIRA_CLASS(TUpDown, TCustomControl)

public:
    // 17 x 25, 0 to 100.
    explicit TUpDown(TComponent* owner);

    int32_t GetMin() const { return FMin; }
    void SetMin(int32_t value);
    int32_t GetMax() const { return FMax; }
    void SetMax(int32_t value);
    int32_t GetPosition() const { return FPosition; }
    // Kept between Min and Max.
    void SetPosition(int32_t value);
    int32_t GetIncrement() const { return FIncrement; }
    void SetIncrement(int32_t value) { FIncrement = value; }
    bool GetWrap() const { return FWrap; }
    void SetWrap(bool value) { FWrap = value; }
    TWinControl* GetAssociate() const { return FAssociate; }
    void SetAssociate(TWinControl* value);
    // One step as a press of the button does.
    void Step(TUDBtnType button);

    std::function<void(TObject*, TUDBtnType)> OnClick;
    std::function<void(TObject*, bool&)> OnChanging;

protected:
    void Dispatch(TMessage& message) override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void UpdateAssociate();
    void StopRepeat();

    int32_t FMin = 0;
    int32_t FMax = 100;
    int32_t FPosition = 0;
    int32_t FIncrement = 1;
    bool FWrap = false;
    TWinControl* FAssociate = nullptr;
    // The button held down, while the mouse holds it.
    bool FHeld = false;
    TUDBtnType FHeldButton = btNext;
};
