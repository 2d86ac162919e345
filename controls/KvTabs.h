#pragma once
// Tab controls: a strip of tabs joined to a "card", the framed page area on
// which the selected tab sits, and the page control that shows one page per
// tab.
//
// Strip coordinates. Every tab's raw rectangle lies in a strip-local system:
// x runs along the strip in the tabs' reading order, y across it with the
// raw top on the outer edge and the raw bottom on the card side; row 0 is
// the row next to the card. The layout computes these rectangles once per
// change; painting and hit testing map them onto the control through the
// orientation (top, left, bottom, right), the sequence (standard or
// reverse) and the scroll offset of a single line that does not fit.
//
// Everything is painted into one off-screen bitmap of the control's size,
// copied to the window once per paint. Shape regions are cached by their
// client rectangle and the cache is cleared at every layout.
//
// A page control that is a dock site gives each control docked on it a page
// of its own (DockControl, or a dock drag dropped on it) that follows the
// control's caption and visibility; dragging that page's tab takes the
// control to another site, and double-clicking it floats the control out
// again when DblClickUndocks is on.

#include "controls/KvCommon.h"
#include "controls/KvGrafx.h"
#include "platform/graphics/Bitmap.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DockTree.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"

#include <functional>
#include <memory>
#include <vector>

VELMIRA_ENUM(TKvTabStyle, uint8_t, tsSingleSlant, tsDoubleSlant, tsCutCorner, tsRoundCorners, tsBackSlant,
             tsSquareCorners)
VELMIRA_ENUM(TKvTabOrientation, uint8_t, toTop, toLeft, toBottom, toRight)
VELMIRA_ENUM(TKvTabSequence, uint8_t, tsStandard, tsReverse)
VELMIRA_ENUM(TKvImagePosition, uint8_t, ipLeft, ipTop, ipRight, ipBottom, ipBack, ipStretch)
VELMIRA_ENUM(TKvHorizontalAlignment, uint8_t, haLeft, haCenter, haRight)
VELMIRA_ENUM(TKvVerticalAlignment, uint8_t, vaTop, vaCenter, vaBottom)
VELMIRA_ENUM(TKvTextStyle, uint8_t, tsHotTrack, tsSelected, tsUnselected, tsDisabled)
VELMIRA_ENUM(TKvTabHotTrackStyle, uint8_t, htsTab, htsText, htsTabBar)
VELMIRA_ENUM(TKvTabHotTrackColorSource, uint8_t, htcsTabColor, htcsHotTrackColorProp)
VELMIRA_ENUM(TKvTabScrollerBtn, uint8_t, sbDownLeft, sbUpRight)

// Every message of the tab controls.
VELMIRA_EXCEPTION(EKvTabControlError, Exception);

using TKvTabChangingEvent = std::function<void(TObject*, int32_t, bool&)>;
using TKvTabCloseEvent = std::function<void(TObject*, bool&)>;
using TKvTabDraggingEvent = std::function<void(TObject*, int32_t, bool&)>;
using TKvTabOrderChangeEvent = std::function<void(TObject*, int32_t, int32_t)>;
using TKvGetTextColorEvent = std::function<void(TObject*, int32_t, TKvTextStyle, TColor&, bool&)>;
using TKvPaintBackgroundEvent = std::function<void(TObject*, TCanvas*, const TRect&, bool&)>;
using TKvPaintTabBackgroundEvent = std::function<void(TObject*, TCanvas*, int32_t, const TRect&, bool&)>;
using TKvPaintCardBackgroundEvent = std::function<void(TObject*, TCanvas*, int32_t, const TRect&, bool&)>;

class TKvCustomTabControl;
class TKvPageControl;

// One tab. Caption: "&" marks the accelerator, "&&" is an ampersand, CR LF
// pairs split lines.
class TKvTabData : public TPersistent {
    VELMIRA_CLASS(TKvTabData, TPersistent)

public:
    // Copies caption, indexes, colour, enabled, visible and hint; the raw
    // rectangle and the row belong to the layout.
    void Assign(TPersistent* source) override;

    QString FCaption;
    TColor FColor = clBtnFace;
    int32_t FDisabledIndex = -1;
    bool FEnabled = true;
    QString FHint;
    int32_t FImageIndex = -1;
    TRect FRawRect;
    bool FVisible = true;
    int32_t FRow = 0;
};

// The tabs, owned.
class TKvTabDataList : public TPersistent {
    VELMIRA_CLASS(TKvTabDataList, TPersistent)

public:
    ~TKvTabDataList() override;

    int32_t Add(TKvTabData* item);
    void Insert(int32_t index, TKvTabData* item);
    void Delete(int32_t index);
    // The item's former index, -1 when not listed; the caller owns it then.
    int32_t Remove(TKvTabData* item);
    void Clear();
    void Move(int32_t curIndex, int32_t newIndex);
    TKvTabData* First() const { return Get(0); }
    TKvTabData* Last() const { return Get(Count() - 1); }
    int32_t IndexOf(const TKvTabData* item) const;
    int32_t Count() const { return static_cast<int32_t>(FTabList.size()); }
    // EListError outside the list.
    TKvTabData* Get(int32_t index) const;
    // Frees the item it replaces.
    void Put(int32_t index, TKvTabData* item);
    // A copy of every item of another list.
    void Assign(TPersistent* source) override;

private:
    std::vector<TKvTabData*> FTabList;
};

// A set of colours of a tab control: a change repaints the tabs.
class TKvTabColorSet : public TPersistent {
    VELMIRA_CLASS(TKvTabColorSet, TPersistent)

public:
    explicit TKvTabColorSet(TKvCustomTabControl* tabControl = nullptr) : FTabControl(tabControl) {}

protected:
    void Set(TColor& field, TColor value);

private:
    TKvCustomTabControl* FTabControl;
};

class TKvTabColors : public TKvTabColorSet {
    VELMIRA_CLASS(TKvTabColors, TKvTabColorSet)

public:
    using TKvTabColorSet::TKvTabColorSet;
    void Assign(TPersistent* source) override;

    TColor GetHighlightBar() const { return FHighlightBar; }
    void SetHighlightBar(TColor value) { Set(FHighlightBar, value); }
    TColor GetShadow() const { return FShadow; }
    void SetShadow(TColor value) { Set(FShadow, value); }
    TColor GetUnselected() const { return FUnselected; }
    void SetUnselected(TColor value) { Set(FUnselected, value); }

private:
    TColor FHighlightBar = clHighlight;
    TColor FShadow = clBtnFace;
    TColor FUnselected = clWindow;
};

class TKvTextColors : public TKvTabColorSet {
    VELMIRA_CLASS(TKvTextColors, TKvTabColorSet)

public:
    using TKvTabColorSet::TKvTabColorSet;
    void Assign(TPersistent* source) override;

    TColor GetDisabled() const { return FDisabled; }
    void SetDisabled(TColor value) { Set(FDisabled, value); }
    TColor GetSelected() const { return FSelected; }
    void SetSelected(TColor value) { Set(FSelected, value); }
    TColor GetUnselected() const { return FUnselected; }
    void SetUnselected(TColor value) { Set(FUnselected, value); }

private:
    TColor FDisabled = clGrayText;
    TColor FSelected = clBtnText;
    TColor FUnselected = clBtnText;
};

struct TKvTabRegionCacheItem {
    TRect FTabRect{-1, -1, -1, -1};
    TRegion FTabRegion;
};

// Shape regions by client rectangle, the most recently used first.
class TKvTabRegionCache {
public:
    // The region cached for the rectangle, null when none.
    const TRegion* Find(const TRect& rect) const;
    // A rectangle already cached moves to the front and keeps its region.
    void Add(const TRect& rect, const TRegion& region);
    void Clear() { FCache.clear(); }
    int32_t Count() const { return static_cast<int32_t>(FCache.size()); }
    int32_t GetCapacity() const { return FCapacity; }
    // -1 (every region) or above 0; EKvTabControlError otherwise.
    void SetCapacity(int32_t value);

private:
    void Trim();

    std::vector<TKvTabRegionCacheItem> FCache;
    int32_t FCapacity = 1;
};

// --- The small buttons at the end of the strip and on the selected tab.
// Each is hot while the mouse is over it and pressed from a press to the
// release; the release on the button acts.
struct TKvButtonTracking {
    bool FPressed = false;
    bool FDown = false;
    bool FMouseOverButton = false;

    // Hover and Move answer whether the button must be repainted.
    bool Hover(const TControl& button, const TMessage& message);
    void Press();
    bool Move(bool onButton);
    // Ends a press; true when it ended on the button (the button acts).
    bool Release();
};

class TKvTabButton : public TCustomControl {
    VELMIRA_CLASS(TKvTabButton, TCustomControl)

public:
    explicit TKvTabButton(TComponent* owner);

    TColor GetFrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor value);
    TKvCustomTabControl* FTabControl = nullptr;
    bool MouseOverButton() const { return FState.FMouseOverButton; }

protected:
    void Dispatch(TMessage& message) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    virtual void Action() = 0;
    void PaintFace(const TRect& rect, bool enabled, bool down);

    TColor FFrameColor = clBtnShadow;
    TKvButtonTracking FState;
};

// Two halves: back and forward along the strip, repeating while held.
class TKvTabScroller : public TKvTabButton {
    VELMIRA_CLASS(TKvTabScroller, TKvTabButton)

public:
    explicit TKvTabScroller(TComponent* owner);
    ~TKvTabScroller() override;

    TOrientation GetOrientation() const { return FOrientation; }
    void SetOrientation(TOrientation value);
    // The half under a client point.
    TKvTabScrollerBtn HalfAt(int32_t x, int32_t y) const;

    uint16_t FInitialDelay = 400;
    uint16_t FDelay = 100;
    std::function<void(TObject*)> FOnUpRightClick;
    std::function<void(TObject*)> FOnDownLeftClick;

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void Paint() override;
    void Action() override;

private:
    void RepeatTick();
    bool HalfEnabled(TKvTabScrollerBtn half) const;

    TOrientation FOrientation = orHorizontal;
    TKvTabScrollerBtn FOver = sbDownLeft;
    TKvTabScrollerBtn FCurrent = sbDownLeft;
    std::unique_ptr<TTimer> FRepeatTimer;
};

class TKvTabControlCloseButton : public TKvTabButton {
    VELMIRA_CLASS(TKvTabControlCloseButton, TKvTabButton)

public:
    using TKvTabButton::TKvTabButton;
    std::function<void(TObject*)> FOnClose;

protected:
    void Paint() override;
    void Action() override;
};

class TKvTabMenuButton : public TKvTabButton {
    VELMIRA_CLASS(TKvTabMenuButton, TKvTabButton)

public:
    explicit TKvTabMenuButton(TComponent* owner);
    ~TKvTabMenuButton() override;
    // Fills the menu with the visible tabs and opens it beside the button.
    void DisplayMenu();
    TPopupMenu* GetMenu() const { return FMenu.get(); }
    std::function<void(TObject*)> FOnDisplayMenu;

protected:
    void Paint() override;
    void Action() override;

private:
    std::unique_ptr<TPopupMenu> FMenu;
};

// The cross on the selected tab: no window, its face only while hot.
class TKvActiveTabCloseButton : public TGraphicControl {
    VELMIRA_CLASS(TKvActiveTabCloseButton, TGraphicControl)

public:
    explicit TKvActiveTabCloseButton(TComponent* owner);
    TColor FFrameColor = clBtnShadow;
    TKvCustomTabControl* FTabControl = nullptr;
    std::function<void(TObject*)> FOnClose;
    bool MouseOverButton() const { return FState.FMouseOverButton; }

protected:
    void Dispatch(TMessage& message) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void Paint() override;

private:
    TKvButtonTracking FState;
};

// ===========================================================================

class TKvCustomTabControl : public TCustomControl {
    VELMIRA_CLASS(TKvCustomTabControl, TCustomControl)

public:
    explicit TKvCustomTabControl(TComponent* owner);
    ~TKvCustomTabControl() override;

    // --- Selection and input
    int32_t GetTabIndex() const { return FTabIndex; }
    virtual void SetTabIndex(int32_t value);
    // The tab whose shape holds the client point, the selected one first; -1 for none.
    int32_t TabAtPos(int32_t x, int32_t y);
    bool TabIndexInView(int32_t index) const;
    // Asks OnClose (no handler: refused), then removes the selected tab.
    void CloseActiveTab();
    // Scroll the single line one tab toward its end or its start.
    void ScrollTabs(bool forward);
    // The half that scrolls back works while the strip is scrolled, the
    // other while the last tab is out of view.
    bool ScrollerHalfEnabled(TKvTabScrollerBtn half) const;
    bool HalfScrollsForward(TKvTabScrollerBtn half) const;
    int32_t GetExtentOfAllTabs() const;
    TKvTabDataList& Tabs() { return *FTabDataList; }
    int32_t GetRowExtent() const { return FRowExtent; }
    int32_t GetFirstInView() const { return FFirstInView; }
    int32_t GetFixedDimension() const { return FFixedDimension; }
    int32_t GetHotTrackIndex() const { return FHotTrackIndex; }
    bool ScrollerNeeded() const { return FScrollerNeeded; }
    TKvTabScroller* GetScroller() const { return FScroller; }
    TKvTabControlCloseButton* GetCloseButton() const { return FCloseButton; }
    TKvTabMenuButton* GetMenuButton() const { return FMenuButton; }
    TKvActiveTabCloseButton* GetActiveTabCloseButton() const { return FActiveTabCloseButton; }
    TKvTabRegionCache& RegionCache() { return *FTabRegionCache; }
    // Runs the layout now when it is due (the paint does it otherwise).
    void CalcTabsIfNeeded();
    // The tab's client rectangle (normalised).
    TRect TabClientRect(int32_t index) const;
    // The polygon of the tab in client coordinates.
    std::vector<TPoint> TabPolygon(int32_t index) const;
    // The area in which the pages sit.
    TRect DisplayRect() const;
    TRect CardRect(int32_t row) const;
    TRect TabArea() const;
    // The drop indicator's rectangle for a target tab (client coordinates).
    TRect DragIndicatorRect(int32_t target) const;
    void DrawDragIndicator(const TRect& rect);
    // A tab of this control dragged over it: accepted over a tab other than
    // the selected one (an OnDragOver handler may refuse); over empty strip
    // space the strip starts scrolling toward the pointer.
    void DragOver(TObject* source, int32_t x, int32_t y, TDragState state, bool& accept) override;
    // Dropped on a tab: the selected tab moves there.
    void DragDrop(TObject* source, int32_t x, int32_t y) override;

    // --- Layout properties
    bool GetAlignTabs() const { return FAlignTabs; }
    void SetAlignTabs(bool value);
    bool GetAllowTabDragging() const { return FAllowTabDragging; }
    void SetAllowTabDragging(bool value) { FAllowTabDragging = value; }
    TColor GetBackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TColor value);
    bool GetBoldCurrentTab() const { return FBoldCurrentTab; }
    void SetBoldCurrentTab(bool value) { Layout(FBoldCurrentTab, value); }
    TColor GetButtonColor() const { return FButtonColor; }
    void SetButtonColor(TColor value) { Repaint(FButtonColor, value); }
    int32_t GetCutCornerSize() const { return FCutCornerSize; }
    void SetCutCornerSize(int32_t value);
    TColor GetDragIndicatorColor() const { return FDragIndicatorColor; }
    void SetDragIndicatorColor(TColor value) { FDragIndicatorColor = value; }
    TColor GetFlatColor() const { return FFlatColor; }
    void SetFlatColor(TColor value);
    int32_t GetFlatColorAdjustment() const { return FFlatColorAdjustment; }
    void SetFlatColorAdjustment(int32_t value);
    bool GetHotTrack() const { return FHotTrack; }
    void SetHotTrack(bool value);
    TColor GetHotTrackColor() const { return FHotTrackColor; }
    void SetHotTrackColor(TColor value) { Repaint(FHotTrackColor, value); }
    TKvTabHotTrackColorSource GetHotTrackColorSource() const { return FHotTrackColorSource; }
    void SetHotTrackColorSource(TKvTabHotTrackColorSource value) { Repaint(FHotTrackColorSource, value); }
    TKvHotTrackColorType GetHotTrackColorType() const { return FHotTrackColorType; }
    void SetHotTrackColorType(TKvHotTrackColorType value) { Repaint(FHotTrackColorType, value); }
    TKvTabHotTrackStyle GetHotTrackStyle() const { return FHotTrackStyle; }
    void SetHotTrackStyle(TKvTabHotTrackStyle value) { Repaint(FHotTrackStyle, value); }
    TKvHorizontalAlignment GetImageAlignment() const { return FImageAlignment; }
    void SetImageAlignment(TKvHorizontalAlignment value) { Layout(FImageAlignment, value); }
    TKvVerticalAlignment GetImageAlignmentVertical() const { return FImageAlignmentVertical; }
    void SetImageAlignmentVertical(TKvVerticalAlignment value) { Layout(FImageAlignmentVertical, value); }
    int32_t GetImageMargin() const { return FImageMargin; }
    void SetImageMargin(int32_t value) { LayoutSize(FImageMargin, value); }
    TKvImagePosition GetImagePosition() const { return FImagePosition; }
    void SetImagePosition(TKvImagePosition value) { Layout(FImagePosition, value); }
    TCustomImageList* GetImages() const { return FImages; }
    void SetImages(TCustomImageList* value);
    int32_t GetMargin() const { return FMargin; }
    void SetMargin(int32_t value) { LayoutSize(FMargin, value); }
    bool GetMultiLine() const { return FMultiLine; }
    void SetMultiLine(bool value) { Layout(FMultiLine, value); }
    bool GetParentBackgroundColor() const { return FParentBackgroundColor; }
    void SetParentBackgroundColor(bool value);
    int32_t GetRowIndent() const { return FRowIndent; }
    void SetRowIndent(int32_t value) { LayoutSize(FRowIndent, value); }
    int32_t GetRowOverlap() const { return FRowOverlap; }
    void SetRowOverlap(int32_t value) { LayoutSize(FRowOverlap, value); }
    bool GetShowCardFrame() const { return FShowCardFrame; }
    void SetShowCardFrame(bool value) { Layout(FShowCardFrame, value); }
    bool GetShowCloseButton() const { return FShowCloseButton; }
    void SetShowCloseButton(bool value);
    bool GetShowCloseButtonOnActiveTab() const { return FShowCloseButtonOnActiveTab; }
    void SetShowCloseButtonOnActiveTab(bool value);
    bool GetShowFocusRect() const { return FShowFocusRect; }
    void SetShowFocusRect(bool value) { StoreAndInvalidate(*this, FShowFocusRect, value); }
    bool GetShowFullFrame() const { return FShowFullFrame; }
    void SetShowFullFrame(bool value);
    bool GetShowMenuButton() const { return FShowMenuButton; }
    void SetShowMenuButton(bool value);
    bool GetShowShadow() const { return FShowShadow; }
    void SetShowShadow(bool value);
    bool GetSoftCorners() const { return FSoftCorners; }
    void SetSoftCorners(bool value) { Layout(FSoftCorners, value); }
    bool GetSortTabMenu() const { return FSortTabMenu; }
    void SetSortTabMenu(bool value) { FSortTabMenu = value; }
    TKvTabColors* GetTabColors() const { return FTabColors.get(); }
    void SetTabColors(TKvTabColors* value) { FTabColors->Assign(value); }
    int32_t GetTabHeight() const { return FTabHeight; }
    void SetTabHeight(int32_t value) { LayoutSize(FTabHeight, value); }
    bool GetTabHints() const { return FTabHints; }
    void SetTabHints(bool value);
    TKvTabOrientation GetTabOrientation() const { return FTabOrientation; }
    void SetTabOrientation(TKvTabOrientation value);
    int32_t GetTabOverlap() const { return FTabOverlap; }
    void SetTabOverlap(int32_t value) { Layout(FTabOverlap, value); }
    int32_t GetTabRegionCacheSize() const { return FTabRegionCacheSize; }
    void SetTabRegionCacheSize(int32_t value);
    TKvTabSequence GetTabSequence() const { return FTabSequence; }
    void SetTabSequence(TKvTabSequence value) { Layout(FTabSequence, value); }
    TKvTabStyle GetTabStyle() const { return FTabStyle; }
    void SetTabStyle(TKvTabStyle value) { Layout(FTabStyle, value); }
    int32_t GetTabWidth() const { return FTabWidth; }
    void SetTabWidth(int32_t value) { LayoutSize(FTabWidth, value); }
    TKvHorizontalAlignment GetTextAlignment() const { return FTextAlignment; }
    void SetTextAlignment(TKvHorizontalAlignment value) { Layout(FTextAlignment, value); }
    TKvVerticalAlignment GetTextAlignmentVertical() const { return FTextAlignmentVertical; }
    void SetTextAlignmentVertical(TKvVerticalAlignment value) { Layout(FTextAlignmentVertical, value); }
    TKvTextColors* GetTextColors() const { return FTextColors.get(); }
    void SetTextColors(TKvTextColors* value) { FTextColors->Assign(value); }
    TOrientation GetTextOrientation() const { return FTextOrientation; }
    void SetTextOrientation(TOrientation value);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool value) { Repaint(FTransparent, value); }
    bool GetUseColoredTabs() const { return FUseColoredTabs; }
    virtual void SetUseColoredTabs(bool value) { Repaint(FUseColoredTabs, value); }
    bool GetUseGradients() const { return FUseGradients; }
    void SetUseGradients(bool value) { Repaint(FUseGradients, value); }

    // The tab list or a layout property changed: lay out again and repaint.
    virtual void TabsChanged();
    // Repaints everything (not only the strip).
    virtual void InvalidateTabs();

    TKvTabChangingEvent OnChanging;
    std::function<void(TObject*)> OnChange;
    std::function<void(TObject*)> OnPageChange;
    TKvTabCloseEvent OnClose;
    TKvGetTextColorEvent OnGetTextColor;
    TKvPaintBackgroundEvent OnPaintBackground;
    TKvPaintCardBackgroundEvent OnPaintCardBackground;
    TKvPaintTabBackgroundEvent OnPaintTabBackground;
    std::function<void(TObject*)> OnTabClick;
    TKvTabOrderChangeEvent OnTabOrderChange;
    TKvTabDraggingEvent OnTabDragging;
    std::function<void(TObject*)> OnScrolledTabs;
    std::function<void(TObject*)> OnAlignControls;

protected:
    virtual void DoChanging(int32_t newIndex, bool& allow);
    virtual void DoGetTextColor(int32_t tabIndex, TKvTextStyle style, TColor& color, bool& handled);
    virtual void DoTabClick();
    virtual void DoPaintBackground(TCanvas& canvas, const TRect& rect, bool& handled);
    virtual void DoPaintCardBackground(TCanvas& canvas, int32_t row, const TRect& rect, bool& handled);
    virtual void DoPaintTabBackground(TCanvas& canvas, int32_t tabIndex, const TRect& rect, bool& handled);
    virtual void RemoveActiveTab() {}
    virtual void MoveActiveTab(int32_t) {}
    virtual bool IsTabIndexDeferred() const { return false; }
    virtual void Change();
    virtual void PageChange();
    virtual void HideAllTabs() {}
    virtual void ShowAllTabs() {}
    void DoTabOrderChange(int32_t oldIndex, int32_t newIndex);
    bool CanDragTab(int32_t index);

    void Paint() override;
    void Dispatch(TMessage& message) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void Loaded() override;
    void DefineProperties(TFiler* filer) override;
    void Notification(TComponent* component, TOperation operation) override;
    void AdjustClientRect(TRect& rect) override;
    void AlignControls(TControl* control, TRect& rect) override;
    void Resize() override;
    void DoEndDrag(TObject* target, int32_t x, int32_t y) override;

    bool IsLoading() const;
    // Can tab i become the selected one (asking OnChanging unless it is selected)?
    bool CanSelectTab(int32_t index);
    void SetCalcNeeded(bool value);
    // Without a card the tabs stand alone and the pages sit outside the control.
    void SetShowCard(bool value);

    std::unique_ptr<TKvTabDataList> FTabDataList;
    int32_t FTabIndex = -1;
    int32_t FTabIndexDefault = 0;
    bool FChangingDone = false;
    bool FDoneTabIndexDefault = false;

private:
    template <class T> void Layout(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        TabsChanged();
    }
    void LayoutSize(int32_t& field, int32_t value)
    {
        if (value >= 0)
            Layout(field, value);
    }
    template <class T> void Repaint(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        InvalidateTabs();
    }

    // --- Layout
    void CalcTabs();
    void CalcLayout();
    TSize CaptionSize(TCanvas& canvas, const QString& caption);
    TSize TabSizeOf(int32_t w, int32_t h) const;
    int32_t Slant(int32_t depth) const;
    int32_t Extra() const;
    int32_t TabAreaDepth() const;
    int32_t ScrollOffset() const;
    bool Vertical() const { return FTabOrientation == toLeft || FTabOrientation == toRight; }
    bool TextAlongTabs() const;
    int32_t StripLength() const;
    int32_t ButtonLength() const;
    int32_t ButtonBreadth() const;
    int32_t CountRows(const std::vector<int32_t>& lengths);
    void PlaceTabs(const std::vector<int32_t>& visible, const std::vector<int32_t>& lengths,
                   int32_t available);
    void StretchRows();
    void RotateRows(int32_t index);
    bool CheckScrollerNeeded() const;
    void FixFirstInView();
    void FixSelection();
    void PlaceButtons();
    TRect ActiveCloseButtonRect() const;
    int32_t FirstVisibleTab() const;
    int32_t LastVisibleTab() const;
    TPoint MapPoint(int32_t x, int32_t y) const;
    TRect TabStripRect(int32_t index) const;
    std::vector<TPoint> TabStripPolygon(int32_t index) const;
    const TRegion* TabRegion(int32_t index);

    // --- Painting (KvTabsPaint.cpp)
    struct TOutlineCommand {
        int32_t Code;
        int32_t X;
        int32_t Y;
    };
    TColor FrameColor() const;
    void DrawTabsAndCards(TCanvas& canvas);
    void DrawTab(TCanvas& canvas, int32_t index);
    void DrawTabBackground(TCanvas& canvas, int32_t index, const TRect& rect);
    void DrawTabContents(TCanvas& canvas, int32_t index, const TRect& rect);
    TRect ContentRect(const TRect& rect) const;
    TRect TextRect(int32_t index, const TRect& content) const;
    TRect ImageRect(int32_t index, const TRect& content, TSize image) const;
    TColor TextColor(int32_t index);
    void DrawHighlightBar(TCanvas& canvas, int32_t index, const TRect& rect);
    void DrawCaption(TCanvas& canvas, int32_t index, const TRect& textRect, TColor color);
    void DrawCaptionLine(TCanvas& canvas, const QString& line, TPoint at, bool vertical, bool downward);
    void DrawCard(TCanvas& canvas, int32_t row);
    void RecordCardOutline(int32_t row);
    void PlayOutline(TCanvas& canvas);
    bool FocusCuesHidden() const;
    bool AcceleratorsHidden() const;

    // --- Input
    void TrackHot(int32_t x, int32_t y);
    void EndHotTracking();
    void HoverTick();
    void StopHoverTimer();
    void SelectByKey(uint16_t key);
    bool SelectByAccelerator(QChar key);
    void StartScrollTimer();
    void UpdateDragIndicator(int32_t target);
    void EraseDragIndicator();
    void StopTabDrag();
    void CreateButtons();
    void ApplyButtonFrameColor();

    // An empty bitmap whose canvas measures the tabs' texts.
    std::unique_ptr<TBitmap> FMeasuring;
    bool FCalcNeeded = true;
    std::vector<TOutlineCommand> FCommands;
    int32_t FFirstInView = -1;
    int32_t FFixedDimension = 0;
    TColor FFocusRectBrushColor = clBtnFace;
    int32_t FHotTrackIndex = -1;
    bool FHotTrackRepaint = false;
    QString FOriginalHint;
    // The own hint is aside while a tab's hint (or none) shows.
    bool FHintReplaced = false;
    TRect FPrevDisplayRect;
    int32_t FRowExtent = 1;
    TKvTabScroller* FScroller = nullptr;
    bool FScrollerNeeded = false;
    std::unique_ptr<TKvTabRegionCache> FTabRegionCache;
    int32_t FTabRegionCacheSize = 1;
    TKvTabControlCloseButton* FCloseButton = nullptr;
    bool FShowCloseButton = false;
    TKvActiveTabCloseButton* FActiveTabCloseButton = nullptr;
    bool FShowCloseButtonOnActiveTab = false;
    TKvTabMenuButton* FMenuButton = nullptr;
    bool FShowMenuButton = false;
    bool FSortTabMenu = true;
    std::unique_ptr<TFont> FTextFont;
    bool FHoverTimerRunning = false;
    std::unique_ptr<TTimer> FScrollTimer;
    uint16_t FInitialDelay = 400;
    uint16_t FDelay = 300;
    bool FAlignTabs = false;
    bool FAllowTabDragging = false;
    TColor FBackgroundColor = clBtnFace;
    bool FBoldCurrentTab = false;
    TColor FButtonColor = clBtnFace;
    int32_t FCutCornerSize = 6;
    TColor FFlatColor = clBtnShadow;
    int32_t FFlatColorAdjustment = 0;
    bool FHotTrack = true;
    TColor FHotTrackColor = 1350640;
    TKvTabHotTrackColorSource FHotTrackColorSource = htcsTabColor;
    TKvHotTrackColorType FHotTrackColorType = htctActual;
    TKvTabHotTrackStyle FHotTrackStyle = htsTab;
    TKvHorizontalAlignment FImageAlignment = haCenter;
    TKvVerticalAlignment FImageAlignmentVertical = vaCenter;
    int32_t FImageMargin = 2;
    TKvImagePosition FImagePosition = ipLeft;
    TCustomImageList* FImages = nullptr;
    std::unique_ptr<TChangeLink> FImageChangeLink;
    int32_t FMargin = 0;
    bool FMultiLine = false;
    bool FParentBackgroundColor = true;
    int32_t FRowIndent = 5;
    int32_t FRowOverlap = 5;
    bool FShowCard = true;
    bool FShowCardFrame = true;
    bool FShowFocusRect = true;
    bool FShowFullFrame = true;
    bool FShowShadow = true;
    bool FSoftCorners = false;
    std::unique_ptr<TKvTabColors> FTabColors;
    int32_t FTabHeight = 0;
    bool FTabHints = false;
    TKvTabOrientation FTabOrientation = toTop;
    int32_t FTabOverlap = -1;
    TKvTabSequence FTabSequence = tsStandard;
    TKvTabStyle FTabStyle = tsSingleSlant;
    int32_t FTabWidth = 0;
    TKvHorizontalAlignment FTextAlignment = haCenter;
    TKvVerticalAlignment FTextAlignmentVertical = vaCenter;
    std::unique_ptr<TKvTextColors> FTextColors;
    TOrientation FTextOrientation = orHorizontal;
    bool FTransparent = false;
    bool FUseColoredTabs = false;
    bool FUseGradients = true;
    // Tab dragging: the tab pressed last and the drop indicator.
    int32_t FRawDragTabIndex = -1;
    TRect FLastDragOverRect;
    int32_t FLastMoveTabIndex = -1;
    bool FMoveTabIndicatorVisible = false;
    TColor FDragIndicatorColor = 5263440;
};

// ===========================================================================

class TKvTabSheet : public TCustomControl {
    VELMIRA_CLASS(TKvTabSheet, TCustomControl)

public:
    explicit TKvTabSheet(TComponent* owner);
    ~TKvTabSheet() override;

    TKvPageControl* GetPageControl() const { return FPageControl; }
    void SetPageControl(TKvPageControl* value);
    int32_t GetPageIndex() const;
    // EKvTabControlError outside 0 .. the last position.
    void SetPageIndex(int32_t value);
    // -1 with a hidden tab, else the visible tabs before it.
    int32_t GetTabIndex() const;
    int32_t GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int32_t value) { Store(FImageIndex, value); }
    int32_t GetDisabledIndex() const { return FDisabledIndex; }
    void SetDisabledIndex(int32_t value) { Store(FDisabledIndex, value); }
    bool GetTabEnabled() const { return FTabEnabled; }
    void SetTabEnabled(bool value) { Store(FTabEnabled, value); }
    bool GetTabVisible() const { return FTabVisible; }
    void SetTabVisible(bool value) { Store(FTabVisible, value); }
    TColor GetSheetColor() const { return GetColor(); }
    void SetSheetColor(TColor value);
    // Always raises: the page control shows and hides its pages.
    void SetVisible(bool value) override;
    void SetParentComponent(TComponent* value) override;

    void* Data = nullptr;
    TKvPaintBackgroundEvent OnPaintBackground;
    std::function<void(TObject*)> OnShow;
    std::function<void(TObject*)> OnHide;

protected:
    // Copies the sheet's tab into a tab record.
    void AssignTo(TPersistent* dest) override;
    void Paint() override;
    void Dispatch(TMessage& message) override;

private:
    friend class TKvPageControl;
    template <class T> void Store(T& field, const T& value);
    void ShowPage(bool value);

    int32_t FDisabledIndex = -1;
    int32_t FImageIndex = -1;
    TKvPageControl* FPageControl = nullptr;
    bool FTabEnabled = true;
    bool FTabVisible = true;
};

class TKvPageControl : public TKvCustomTabControl, public TDockSite {
    VELMIRA_CLASS(TKvPageControl, TKvCustomTabControl)

public:
    explicit TKvPageControl(TComponent* owner);
    ~TKvPageControl() override;

    int32_t GetPageCount() const { return static_cast<int32_t>(FPages.size()); }
    TKvTabSheet* GetPage(int32_t index) const;
    TKvTabSheet* GetActivePage() const { return FActivePage; }
    void SetActivePage(TKvTabSheet* page);
    TKvTabSheet* GetActivePageDefault() const { return FActivePageDefault; }
    void SetActivePageDefault(TKvTabSheet* page);
    int32_t GetActivePageIndex() const;
    void SetActivePageIndex(int32_t value);
    bool GetSaveResources() const { return FSaveResources; }
    void SetSaveResources(bool value);
    bool GetDblClickUndocks() const { return FDblClickUndocks; }
    void SetDblClickUndocks(bool value) { FDblClickUndocks = value; }
    bool GetDockSite() const { return FDockSite; }
    void SetDockSite(bool value) { FDockSite = value; }
    // Docks the control on a new page of the caption's first line (a dock
    // site only; none for a control docked here already): the control fills
    // the page, whose tab shows while the control does and which becomes
    // active when it shows. Failing, the new page goes and the error passes.
    TKvTabSheet* DockControl(TControl* control);
    // The control leaves its page for the new parent, or for a floating
    // window when none is given; the next page becomes active and the
    // control's page is freed.
    void UndockControl(TControl* control, TWinControl* newParent = nullptr);
    // The control docked on the page, if any.
    TControl* DockedControlOf(const TKvTabSheet* page) const;

    TKvTabSheet* FindNextPage(TKvTabSheet* current, bool goForward, bool checkTabVisible) const;
    void SelectNextPage(bool goForward);
    TKvTabSheet* PageForTab(int32_t tabIndex) const;
    void MakeControlVisible(TControl* control);
    void HideAllTabs() override;
    void ShowAllTabs() override;

    void TabsChanged() override;
    void SetUseColoredTabs(bool value) override;
    void GetChildren(const TGetChildProc& proc, TComponent* root) override;
    void SetChildOrder(TComponent* child, int32_t order) override;
    void ShowControl(TControl* control) override;

protected:
    void DoChanging(int32_t newIndex, bool& allow) override;
    void DoPaintCardBackground(TCanvas& canvas, int32_t row, const TRect& rect, bool& handled) override;
    void RemoveActiveTab() override;
    void MoveActiveTab(int32_t index) override;
    void Change() override;
    void PageChange() override;
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    void Dispatch(TMessage& message) override;
    void DblClick() override;
    // Pressing the tab of a docked control's page starts dragging that
    // control to another site.
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    bool IsDockSite() const override { return FDockSite; }
    bool HoldsDocked(const TControl* control) const override;
    // The whole page control.
    TRect DockRectFor(TControl* control) const override;
    void DockClient(TControl* control) override { DockControl(control); }
    void ReleaseClient(TControl* control, TWinControl* newTarget) override
    {
        UndockControl(control, newTarget);
    }

private:
    friend class TKvTabSheet;
    // A docked control's page takes the first line of its caption and shows
    // its tab while the control shows.
    void FollowDocked(TControl* control);
    void InsertPage(TKvTabSheet* page);
    void RemovePage(TKvTabSheet* page);
    void ChangeActivePage(TKvTabSheet* page);

    TKvTabSheet* FActivePage = nullptr;
    TKvTabSheet* FActivePageDefault = nullptr;
    bool FDblClickUndocks = true;
    bool FDockSite = false;
    std::vector<TKvTabSheet*> FPages;
    // The controls docked here, each with its page.
    std::vector<std::pair<TControl*, TKvTabSheet*>> FDocked;
    bool FSaveResources = false;
    bool FInitActivePage = false;
    // While the inherited loading applies the first tab: no page changes yet.
    bool FApplyingDefaultTab = false;
};
