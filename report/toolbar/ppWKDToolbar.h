#pragma once
// Toolbars: dockable windows that show a tree of items through a toolbar
// view. A toolbar sizes itself to its items, tells its dock its base size,
// its least size and how it shrinks, and lays its items out for the dock it
// is in or about to enter. A row too short for it wraps its items onto
// more lines or hides the least important behind a chevron button whose
// popup shows them. It can serve as a menu bar (a whole row, wrapping, Alt
// opens it) and can click its items' shortcuts for its form.

#include "report/toolbar/ppWKDDock.h"
#include "report/toolbar/ppWKDItem.h"

VELMIRA_ENUM(TppWKChevronPriorityForNewItems, uint8_t, wkcpHighest, wkcpLowest)

// The chevron's hint and its size along the toolbar.
extern const QString SppWKMoreButtons;
constexpr int32_t ppWKChevronSize = 12;

class TppWKCustomToolbar;

class TppWKToolbarView : public TppWKView {
    VELMIRA_CLASS(TppWKToolbarView, TppWKView)

public:
    TppWKToolbarView(TppWKCustomToolbar* toolbar, TppWKCustomItem* root, bool usePriorityList);

    TppWKCustomItem* FindChevronItem() override;
    void ApplyLayoutSize(int32_t width, int32_t height) override;
    void RecalculateLayout(TPoint& size) override;
    TFont* GetFont() override;
    void InvalidatePositions() override;
    void ComputeMargins(TppWKViewOrientation orientation, TRect& margins) override;

private:
    TppWKCustomToolbar* FToolbar;
};

class TppWKChevronItem : public TppWKCustomItem {
    VELMIRA_CLASS(TppWKChevronItem, TppWKCustomItem)

public:
    TppWKChevronItem(TComponent* owner, TppWKCustomToolbar* toolbar);

    TppWKView* GetChevronParentView() override;
    std::unique_ptr<TppWKItemViewer> CreateItemViewer(TppWKView* view, int32_t groupLevel) override;

private:
    TppWKCustomToolbar* FToolbar;
};

class TppWKChevronItemViewer : public TppWKItemViewer {
    VELMIRA_CLASS(TppWKChevronItemViewer, TppWKItemViewer)

public:
    using TppWKItemViewer::TppWKItemViewer;

    void MeasureItem(TCanvas& canvas, int32_t& width, int32_t& height) override;
    void PaintItem(TCanvas& canvas, const TRect& clientAreaRect, bool isSelected, bool isPushed,
                   bool useDisabledShadow) override;
};

// One size a floating toolbar may take while being resized, frame included.
struct TppWKFloatingSize {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Lines = 1;
    // The least width that lays out the same lines as this one (the layout's
    // flow length); 0 when unknown.
    int32_t SameFrom = 0;
};
// The distinct sizes of a wrapping toolbar: the unwrapped one, then for
// each client width from one less down to minWidth the size it lays out to,
// skipping widths that give no new layout. sizeAt answers the client size
// and line count for a wrap width (0 = unwrapped). A wrapped layout is as
// wide as its wrap width, so the widths down to its SameFrom give nothing
// new and are passed over at once: without that the search lays out every
// pixel width, which grows with the square of the items.
std::vector<TppWKFloatingSize> CollectFloatingSizes(
    const std::function<TppWKFloatingSize(int32_t floatingWidth)>& sizeAt, int32_t minWidth);

class TppWKCustomToolbar : public TppWKCustomDockableWindow, public IppWKItems {
    VELMIRA_CLASS(TppWKCustomToolbar, TppWKCustomDockableWindow)

public:
    explicit TppWKCustomToolbar(TComponent* owner);
    ~TppWKCustomToolbar() override;

    TppWKRootItem* GetItems() const { return FItem; }
    TppWKCustomItem* ItemsRoot() override { return FItem; }
    TppWKToolbarView* GetView() const { return FView; }
    TppWKChevronItem* GetChevronItem() const { return FChevronItem; }
    const QString& GetChevronHint() const { return FChevronItem->GetHint(); }
    void SetChevronHint(const QString& value);
    bool IsChevronHintStored() const { return GetChevronHint() != SppWKMoreButtons; }
    bool GetChevronMoveItems() const { return FChevronMoveItems; }
    void SetChevronMoveItems(bool value);
    TppWKChevronPriorityForNewItems GetChevronPriorityForNewItems() const { return FChevronPriorityForNewItems; }
    void SetChevronPriorityForNewItems(TppWKChevronPriorityForNewItems value);
    int32_t GetFloatingWidth() const { return FFloatingWidth; }
    void SetFloatingWidth(int32_t value);
    TCustomImageList* GetImages() const { return FItem->GetSubMenuImages(); }
    void SetImages(TCustomImageList* value) { FItem->SetSubMenuImages(value); }
    TppWKCustomItem* GetLinkSubitems() const { return FItem->GetLinkSubitems(); }
    void SetLinkSubitems(TppWKCustomItem* value) { FItem->SetLinkSubitems(value); }
    const TppWKItemOptions& GetOptions() const { return FItem->GetOptions(); }
    void SetOptions(const TppWKItemOptions& value) { FItem->SetOptions(value); }
    bool GetMenuBar() const { return FMenuBar; }
    void SetMenuBar(bool value);
    bool GetProcessShortCuts() const { return FProcessShortCuts; }
    void SetProcessShortCuts(bool value);
    TppWKShrinkMode GetShrinkMode() const { return FShrinkMode; }
    void SetShrinkMode(TppWKShrinkMode value);
    bool GetSystemFont() const { return FSystemFont; }
    void SetSystemFont(bool value);
    bool GetUpdateActions() const { return FUpdateActions; }
    // The application's idle update of actions also updates the items
    // this toolbar shows.
    void SetUpdateActions(bool value);
    const TPoint& GetBaseSize() const { return FBaseSize; }
    int32_t GetLastWrappedLines() const { return FLastWrappedLines; }

    void BeginUpdate() { FView->BeginUpdate(); }
    void EndUpdate() { FView->EndUpdate(); }
    bool KeyboardOpen(QChar key, bool requirePrimaryAccel);
    bool IsShortCut(const TMessage& message);
    void ApplyViewSettings();
    int32_t WrapLimitFor(TppWKDock* dock);
    int32_t ChevronLimitFor(TppWKDock* dock, TppWKViewOrientation orientation);

    TPoint CalcArrangedSize(bool moveItems, int previousDockType, TppWKDock* dockingTo, bool floating) override;
    TPoint BaseClientSize() override;
    int32_t MinShrunkSize() override;
    TppWKShrinkMode EffectiveShrinkMode() override { return FShrinkMode; }
    bool PointOverChild(const TPoint& point) override;
    void SizingStarted(TppWKSizeHandle handle) override;
    void SizingTracked(TRect& newRect, const TRect& initialRect) override;
    void SizingAccepted() override;
    void SizingEnded() override;
    // The floating width beside the place ("FloatRightX").
    void ReadPositionData(const TppWKReadPositionData& data) override;
    void WritePositionData(const TppWKWritePositionData& data) override;

    // The view computed a new base size.
    void BaseSizeChanged(const TPoint& size);
    // The space between the frame and the items for an orientation.
    virtual void ComputeViewMargins(TppWKViewOrientation orientation, TRect& margins);

    std::function<void(TMessage& message, bool& handled)> OnShortCut;

    // Streaming: the items first, then the child controls the root owns; an
    // item's order is its place among the items.
    void GetChildren(const TGetChildProc& proc, TComponent* root) override;
    void SetChildOrder(TComponent* child, int32_t order) override;

protected:
    void Dispatch(TMessage& message) override;
    void Paint() override;
    void Loaded() override;
    // Puts another chevron item in place of the classic one (a themed
    // toolbar's, while it is being made), keeping the hint.
    void ReplaceChevronItem(TppWKChevronItem* item);

private:
    struct TSizeData {
        TppWKSizeHandle Handle = twshRight;
        std::vector<TppWKFloatingSize> Sizes;
        TRect Initial;
        int32_t ClientOffset = 0;
        int32_t NewFloatingWidth = 0;
        bool Moved = false;
        bool LastShrank = false;
        int32_t SnapDistance = 12;
    };

    TPoint FBaseSize;
    TppWKChevronItem* FChevronItem = nullptr;
    bool FChevronMoveItems = true;
    TppWKChevronPriorityForNewItems FChevronPriorityForNewItems = wkcpHighest;
    int32_t FFloatingWidth = 0;
    bool FIgnoreMouseLeave = false;
    TppWKRootItem* FItem = nullptr;
    int32_t FLastWrappedLines = 1;
    bool FMenuBar = false;
    bool FProcessShortCuts = false;
    TppWKShrinkMode FShrinkMode = wksmChevron;
    std::unique_ptr<TSizeData> FSizeData;
    bool FSystemFont = true;
    bool FUpdateActions = true;
    TppWKToolbarView* FView = nullptr;
    bool FMainWindowHookInstalled = false;

    // Registers with (or leaves) the application's shortcut hook as
    // ProcessShortCuts and MenuBar ask.
    void UpdateShortCutHook();
    // Every child control is shown through a control item of its own.
    void WrapControl(TControl* control);
    void UnwrapControl(TControl* control);
};


