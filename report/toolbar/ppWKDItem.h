#pragma once
// Toolbar items and the views that show them.
//
// Every button, menu entry, separator, hosted control and submenu is an item
// in a tree: a toolbar or popup menu owns a root item whose children it
// shows. Items are data and behaviour only; a view shows one level of a tree
// in one window through one item viewer per item, and follows the items'
// change notifications (never polling). Clicks chosen in a menu are deferred
// until the menu loop has returned.

#include "platform/ui/ActnList.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"
#include "report/toolbar/ppWKDLayout.h"

#include <memory>
#include <vector>

VELMIRA_ENUM(TppWKItemOption, uint8_t, wkoDefault, wkoDropdownArrow, wkoImageAboveCaption, wkoLongHintInMenuOnly,
             wkoNoAutoHint, wkoNoRotation, wkoSameWidth, wkoShowHint, wkoToolbarStyle, wkoToolbarSize)
using TppWKItemOptions = TSet<TppWKItemOption, 16>;
VELMIRA_ENUM(TppWKItemStyleFlag, uint8_t, wkisSubmenu, wkisSelectable, wkisSeparator, wkisEmbeddedGroup,
             wkisClicksTransparent, wkisCombo, wkisNoAutoOpen, wkisSubitemsEditable, wkisNoLineBreak,
             wkisRightAlign, wkisDontSelectFirst, wkisRedrawOnSelChange, wkisRedrawOnMouseOverChange,
             wkisStretch)
using TppWKItemStyle = TSet<TppWKItemStyleFlag, 16>;
VELMIRA_ENUM(TppWKItemDisplayMode, uint8_t, nbdmDefault, nbdmTextOnly, nbdmTextOnlyInMenus, nbdmImageAndText)
VELMIRA_ENUM(TppWKItemChangedAction, uint8_t, wkicInserted, wkicDeleting, wkicSubitemsChanged,
             wkicSubitemsBeginUpdate, wkicSubitemsEndUpdate, wkicInvalidate, wkicInvalidateAndResize,
             wkicRecreateItemViewers, wkicNameChanged, wkicSubMenuImagesChanged)

VELMIRA_EXCEPTION(EWKItemError, Exception);

class TppWKCustomItem;
class TppWKItemViewer;
class TppWKPopupWindow;
class TppWKView;

VELMIRA_ENUM(TppWKPopupAlignment, uint8_t, wkpaLeft, wkpaRight, wkpaCenter)
VELMIRA_ENUM(TppWKAnimationDirectionItem, uint8_t, wkadLeft, wkadRight, wkadDown, wkadUp)
using TppWKAnimationDirection = TSet<TppWKAnimationDirectionItem, 8>;

// Where a popup goes: proposed by the opener, adjusted to the monitor by
// the item's GetPopupPosition.
struct TppWKPopupPositionRec {
    bool PositionAsSubmenu = false;
    TppWKPopupAlignment Alignment = wkpaLeft;
    // The parent chain already opens leftwards.
    bool Opposite = false;
    TRect MonitorRect;
    // The parent viewer on screen, or the empty rectangle at the popup point.
    TRect ParentItemRect;
    int32_t NCSizeX = 0;
    int32_t NCSizeY = 0;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t W = 0;
    int32_t H = 0;
    TppWKAnimationDirection AnimDir;
    bool PlaySound = true;
};

// A listener of the changes below an item (a view): the same listener
// registered twice is counted, not called twice.
class IppWKItemNotify {
public:
    virtual ~IppWKItemNotify() = default;
    virtual void ItemNotification(TppWKCustomItem* sender, bool relayed, TppWKItemChangedAction action,
                                  int32_t index, TppWKCustomItem* item) = 0;
};

// Components that hold an item tree (toolbars): streamed items find their
// parent through it.
class IppWKItems {
public:
    virtual ~IppWKItems() = default;
    virtual TppWKCustomItem* ItemsRoot() = 0;
};

// An image-list change link that remembers the size it last saw, so that a
// change of size (relayout) is told from a change of content (repaint).
class TppWKImageChangeLink : public TChangeLink {
    VELMIRA_CLASS(TppWKImageChangeLink, TChangeLink)

public:
    int32_t FLastWidth = -1;
    int32_t FLastHeight = -1;
};

class TppWKCustomItemActionLink;

class TppWKCustomItem : public TComponent {
    VELMIRA_CLASS(TppWKCustomItem, TComponent)

public:
    explicit TppWKCustomItem(TComponent* owner);
    ~TppWKCustomItem() override;

    // --- Properties
    TBasicAction* GetAction() const;
    void SetAction(TBasicAction* value);
    bool GetAutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool value) { FAutoCheck = value; }
    const QString& GetCaption() const { return FCaption; }
    void SetCaption(const QString& value);
    bool GetChecked() const { return FChecked; }
    void SetChecked(bool value);
    TppWKItemDisplayMode GetDisplayMode() const { return FDisplayMode; }
    void SetDisplayMode(TppWKItemDisplayMode value);
    const TppWKItemOptions& GetEffectiveOptions() const { return FEffectiveOptions; }
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool value);
    int32_t GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int32_t value);
    int32_t GetHelpContext() const { return FHelpContext; }
    void SetHelpContext(int32_t value) { FHelpContext = value; }
    const QString& GetHint() const { return FHint; }
    void SetHint(const QString& value) { FHint = value; }
    int32_t GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int32_t value);
    TCustomImageList* GetImages() const { return FImages; }
    void SetImages(TCustomImageList* value);
    bool GetInheritOptions() const { return FInheritOptions; }
    void SetInheritOptions(bool value);
    TppWKCustomItem* GetLinkSubitems() const { return FLinkSubitems; }
    void SetLinkSubitems(TppWKCustomItem* value);
    const TppWKItemOptions& GetMaskOptions() const { return FMaskOptions; }
    void SetMaskOptions(const TppWKItemOptions& value);
    const TppWKItemOptions& GetOptions() const { return FOptions; }
    void SetOptions(const TppWKItemOptions& value);
    TppWKCustomItem* GetParent() const { return FParent; }
    TComponent* GetParentComponentValue() const { return FParentComponent; }
    void SetParentComponentValue(TComponent* value) { FParentComponent = value; }
    TShortCut GetShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut value) { FShortCut = value; }
    TCustomImageList* GetSubMenuImages() const { return FSubMenuImages; }
    void SetSubMenuImages(TCustomImageList* value);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool value);
    const TppWKItemStyle& GetItemStyle() const { return FItemStyle; }

    // --- Tree
    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
    // EWKItemError outside 0..Count-1.
    TppWKCustomItem* GetItem(int32_t index) const;
    int32_t IndexOf(const TppWKCustomItem* item) const;
    int32_t IndexForName(const QString& name) const;
    // The item itself or one of its descendants.
    bool ContainsItem(const TppWKCustomItem* item) const;
    void Add(TppWKCustomItem* item) { Insert(GetCount(), item); }
    // EWKItemError for an item that has a parent, an index outside
    // 0..Count, or an item that contains this one (a cycle).
    void Insert(int32_t newIndex, TppWKCustomItem* item);
    // Takes the child out without freeing it.
    void Delete(int32_t index);
    void Remove(TppWKCustomItem* item);
    void Move(int32_t index, int32_t newIndex);
    // Frees the children, the last first.
    void Clear();
    // The item whose children a submenu of this item shows.
    TppWKCustomItem* SubitemsSource();

    // --- Streaming
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* value) override;
    void GetChildren(const TGetChildProc& proc, TComponent* root) override;
    void SetChildOrder(TComponent* child, int32_t order) override;
    void SetName(const QString& newName) override;
    void Loaded() override;

    // --- Notifications
    void RegisterNotification(IppWKItemNotify* proc);
    void UnregisterNotification(IppWKItemNotify* proc);
    void ViewBeginUpdate();
    void ViewEndUpdate();
    void NotifyItemChanged(TppWKItemChangedAction action, int32_t index, TppWKCustomItem* item);

    // --- Virtual operations
    // Asks the parent's views to repaint (or re-lay-out) this item.
    virtual void SignalChange(bool needResize);
    // Fires OnPopup, then (unless a combo) clicks: before a submenu opens and
    // while a shortcut search walks through the item.
    virtual void DoPopup(TppWKCustomItem* sender, bool fromLink);
    virtual void EnabledChanged();
    // The toolbar view whose hidden items a chevron popup of this item shows.
    virtual TppWKView* GetChevronParentView();
    // The viewer this item gets in a view.
    virtual std::unique_ptr<TppWKItemViewer> CreateItemViewer(TppWKView* view, int32_t groupLevel);
    virtual bool ViewerNeedsRecreate(TppWKItemViewer* viewer);
    // Creates, places and shows the popup of this item's children.
    virtual TppWKPopupWindow* OpenPopup(TppWKView* parentView, TppWKItemViewer* parentViewer,
                                        bool positionAsSubmenu, bool selectFirstItem, bool customizing,
                                        const TPoint& popupPoint, TppWKPopupAlignment alignment);
    // Adjusts a proposed popup position to its monitor.
    virtual void GetPopupPosition(TppWKView* parentView, TppWKPopupWindow* popupWindow,
                                  TppWKPopupPositionRec& positionRec);
    virtual std::unique_ptr<TppWKPopupWindow> CreatePopupWindow(TppWKView* parentView, bool customizing);
    virtual void Click();
    virtual void InitiateAction();

    // Shows the children as a modal context menu at the point and performs
    // the choice.
    void Popup(int32_t x, int32_t y, bool trackRightButton, TppWKPopupAlignment alignment = wkpaLeft);
    void PopupModal(bool selectFirstItem, bool trackRightButton, const TPoint& popupPoint,
                    TppWKPopupAlignment alignment);

    // Clicks the item once the current message and the menu loop are done;
    // never for an item freed meanwhile.
    void PostClick();
    // A key message (WM_KEYDOWN); true when a shortcut item was clicked.
    bool IsShortCut(const TMessage& message);
    QString GetShortCutText() const;

    std::function<void(TObject*)> OnClick;
    std::function<void(TppWKCustomItem* sender, bool fromLink)> OnPopup;
    std::function<void(TppWKCustomItem* sender, TppWKItemViewer* viewer, bool selecting)> OnSelect;

    // Stored rules: a value the action supplies is not written.
    bool IsAutoCheckStored() const;
    bool IsCaptionStored() const;
    bool IsCheckedStored() const;
    bool IsEnabledStored() const;
    bool IsHelpContextStored() const;
    bool IsHintStored() const;
    bool IsImageIndexStored() const;
    bool IsShortCutStored() const;
    bool IsVisibleStored() const;
    bool IsOnClickStored() const;

protected:
    void Notification(TComponent* component, TOperation operation) override;
    // Copies the action's values; with checkDefaults only over defaults.
    virtual void ActionChange(TObject* sender, bool checkDefaults);

    TppWKItemStyle FItemStyle;

private:
    friend class TppWKCustomItemActionLink;
    struct TNotifyEntry {
        IppWKItemNotify* Proc = nullptr;
        int32_t RefCount = 0;
    };

    void Relay(TppWKCustomItem* sender, int depth, TppWKItemChangedAction action, int32_t index,
               TppWKCustomItem* item);
    void RecalcEffectiveOptions();
    void UncheckGroupSiblings();
    // Attaches an image list; answers whether the image size changed.
    bool AttachImages(TCustomImageList*& field, std::unique_ptr<TppWKImageChangeLink>& link,
                      TCustomImageList* value, bool subMenu);
    void ImageListChanged(TppWKImageChangeLink* link, bool subMenu);
    void DoActionChange(TObject* sender);

    std::unique_ptr<TppWKCustomItemActionLink> FActionLink;
    bool FAutoCheck = false;
    QString FCaption;
    bool FChecked = false;
    TppWKItemDisplayMode FDisplayMode = nbdmDefault;
    bool FEnabled = true;
    TppWKItemOptions FEffectiveOptions;
    int32_t FGroupIndex = 0;
    int32_t FHelpContext = 0;
    QString FHint;
    int32_t FImageIndex = -1;
    TCustomImageList* FImages = nullptr;
    std::unique_ptr<TppWKImageChangeLink> FImagesChangeLink;
    std::vector<TppWKCustomItem*> FItems;
    std::vector<TppWKCustomItem*> FLinkParents;
    TppWKItemOptions FMaskOptions;
    TppWKItemOptions FOptions;
    bool FInheritOptions = true;
    std::vector<TNotifyEntry> FNotifyList;
    TppWKCustomItem* FParent = nullptr;
    TComponent* FParentComponent = nullptr;
    TShortCut FShortCut = scNone;
    TCustomImageList* FSubMenuImages = nullptr;
    std::unique_ptr<TppWKImageChangeLink> FSubMenuImagesChangeLink;
    TppWKCustomItem* FLinkSubitems = nullptr;
    bool FVisible = true;
};

class TppWKRootItem : public TppWKCustomItem {
    VELMIRA_CLASS(TppWKRootItem, TppWKCustomItem)

public:
    using TppWKCustomItem::TppWKCustomItem;
};

class TppWKSeparatorItem : public TppWKCustomItem {
    VELMIRA_CLASS(TppWKSeparatorItem, TppWKCustomItem)

public:
    explicit TppWKSeparatorItem(TComponent* owner);

    // Takes its place but draws nothing.
    bool GetBlank() const { return FBlank; }
    void SetBlank(bool value);
    std::unique_ptr<TppWKItemViewer> CreateItemViewer(TppWKView* view, int32_t groupLevel) override;

private:
    bool FBlank = false;
};

// Hosts a control inside a toolbar.
class TppWKControlItem : public TppWKCustomItem {
    VELMIRA_CLASS(TppWKControlItem, TppWKCustomItem)

public:
    explicit TppWKControlItem(TComponent* owner);
    TppWKControlItem(TComponent* owner, TControl* control);
    ~TppWKControlItem() override;

    TControl* GetControl() const { return FControl; }
    void SetControl(TControl* value);
    bool GetDontFreeControl() const { return FDontFreeControl; }
    void SetDontFreeControl(bool value) { FDontFreeControl = value; }

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    TControl* FControl = nullptr;
    bool FDontFreeControl = false;
};

// Links an item to a custom action: a value counts as linked only while the
// item's value equals the action's, so an item changed by hand keeps its own.
class TppWKCustomItemActionLink : public TActionLink {
    VELMIRA_CLASS(TppWKCustomItemActionLink, TActionLink)

public:
    explicit TppWKCustomItemActionLink(TppWKCustomItem* client);

    bool IsAutoCheckLinked() override;
    bool IsCaptionLinked() override;
    bool IsCheckedLinked() override;
    bool IsEnabledLinked() override;
    bool IsHelpContextLinked() override;
    bool IsHintLinked() override;
    bool IsImageIndexLinked() override;
    bool IsShortCutLinked() override;
    bool IsVisibleLinked() override;
    bool IsOnExecuteLinked() override;

    void SetAutoCheck(bool value) override;
    void SetCaption(const QString& value) override;
    void SetChecked(bool value) override;
    void SetEnabled(bool value) override;
    void SetHelpContext(int32_t value) override;
    void SetHint(const QString& value) override;
    void SetImageIndex(int32_t value) override;
    void SetShortCut(TShortCut value) override;
    void SetVisible(bool value) override;
    void SetOnExecute(const std::function<void(TObject*)>& value) override;

private:
    TppWKCustomItem* FClient;
};

// ---------------------------------------------------------------------------
// Viewers and views

VELMIRA_ENUM(TppWKViewStateItem, uint8_t, vsModal, vsMouseInWindow, vsDrawInOrder, vsOppositePopup,
             vsIgnoreFirstMouseUp, vsShowAccels, vsDropDownMenus, vsNoAnimation)
using TppWKViewState = TSet<TppWKViewStateItem, 8>;
VELMIRA_ENUM(TppWKViewStyleItem, uint8_t, vsMenuBar, vsUseHiddenAccels, vsAlwaysShowHints)
using TppWKViewStyle = TSet<TppWKViewStyleItem, 8>;
VELMIRA_ENUM(TppWKDoneAction, uint8_t, wkdaNone, wkdaCancel, wkdaClickItem, wkdaOpenSystemMenu, wkdaHelpContext)
VELMIRA_ENUM(TppWKEnterToolbarLoopOption, uint8_t, wketMouseDown, wketExecuteSelected, wketFromMSAA)
using TppWKEnterToolbarLoopOptions = TSet<TppWKEnterToolbarLoopOption, 8>;

// How a menu loop ended; kept by the loop's root view.
struct TppWKDoneActionData {
    TppWKDoneAction DoneAction = wkdaNone;
    TppWKCustomItem* ClickItem = nullptr;
    bool Sound = false;
    TWinControl* Wnd = nullptr;
    uint32_t Key = 0;
    int32_t ContextID = 0;
};

// Viewer state bits set by the view.
constexpr uint8_t ppWKViewerPaintOffScreen = 0x01;
constexpr uint8_t ppWKViewerLineBreak = 0x02;

// A view's timers (open, close, scroll up, scroll down) are its window's
// timers 9000 to 9003.
constexpr uintptr_t ppWKTimerIdBase = 9000;
constexpr int ppWKTimerCount = 4;

// One item as one view shows it: its rectangle, visibility and look.
class TppWKItemViewer : public TObject {
    VELMIRA_CLASS(TppWKItemViewer, TObject)

public:
    TppWKItemViewer(TppWKView* view, TppWKCustomItem* item, int32_t groupLevel);
    ~TppWKItemViewer() override;

    const TRect& GetBoundsRect() const { return FBoundsRect; }
    bool GetClipped() const { return FClipped; }
    int32_t GetGroupLevel() const { return FGroupLevel; }
    int32_t GetIndex() const;
    TppWKCustomItem* GetItem() const { return FItem; }
    bool GetOffEdge() const { return FOffEdge; }
    bool GetShow() const { return FShow; }
    TppWKView* GetView() const { return FView; }
    uint8_t State = 0;

    virtual void MeasureItem(TCanvas& canvas, int32_t& width, int32_t& height);
    virtual bool PerformExecute();
    virtual void PaintCaption(TCanvas& canvas, const TRect& rect, const QString& caption, bool useDisabledShadow,
                              uint32_t format);
    virtual void SelectionEntered(TppWKItemViewer* oldSelected);
    virtual QString DisplayCaption();
    virtual void CursorAt(const TPoint& point, TCursor& cursor);
    virtual bool UsesToolbarSize();
    virtual bool InButtonPart(int32_t x, int32_t y);
    virtual void ProcessKey(uint16_t& key, TShiftState shift);
    virtual void SelectionLeft();
    virtual void CaptureLost();
    virtual void PointerDown(TShiftState shift, int32_t x, int32_t y, bool& mouseDownOnMenu);
    virtual void PointerMove(int32_t x, int32_t y);
    virtual void PointerUp(int32_t x, int32_t y, bool mouseWasDownOnMenu);
    virtual void PointerWheel(int32_t wheelDelta, int32_t x, int32_t y);
    virtual void PaintItem(TCanvas& canvas, const TRect& clientAreaRect, bool isSelected, bool isPushed,
                           bool useDisabledShadow);
    virtual bool SharesWidth();
    virtual bool IsToolbarStyle();
    virtual bool ShowsCaption();
    // What a screen reader hears the viewer is (the accessibility library's
    // role number) and its value; false for no value.
    virtual int32_t AccessibleRole();
    virtual bool AccessibleValue(QString& value);

    // Shown, off the edge or clipped.
    bool IsAccessible() const { return FShow || FOffEdge || FClipped; }
    QString GetHintText();
    TPoint ScreenToClient(const TPoint& p) const;
    void Execute(bool givePriority);
    // The image list this item draws from (its own, else the submenu images
    // of the views it is shown under), null for none.
    TCustomImageList* ImageList() const;
    bool ImageShown();
    bool Rotated();

private:
    friend class TppWKView;
    TRect FBoundsRect;
    bool FClipped = false;
    int32_t FGroupLevel = 0;
    TppWKCustomItem* FItem;
    bool FOffEdge = false;
    bool FShow = false;
    TppWKView* FView;
};

class TppWKSeparatorItemViewer : public TppWKItemViewer {
    VELMIRA_CLASS(TppWKSeparatorItemViewer, TppWKItemViewer)

public:
    using TppWKItemViewer::TppWKItemViewer;

    void MeasureItem(TCanvas& canvas, int32_t& width, int32_t& height) override;
    void PaintItem(TCanvas& canvas, const TRect& clientAreaRect, bool isSelected, bool isPushed,
                   bool useDisabledShadow) override;
    bool SharesWidth() override { return false; }
};

// One level of an item tree shown in one window.
class TppWKView : public TComponent, public IppWKItemNotify {
    VELMIRA_CLASS(TppWKView, TComponent)

public:
    TppWKView(TComponent* owner, TppWKView* parentView, TppWKCustomItem* parentItem, TWinControl* window,
              bool isToolbar, bool customizing, bool usePriorityList);
    ~TppWKView() override;

    // --- Properties
    TColor GetBackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TColor value) { FBackgroundColor = value; }
    const TPoint& GetBaseSize() const { return FBaseSize; }
    bool GetCapture() const { return FCapture; }
    int32_t GetChevronOffset() const { return FChevronOffset; }
    void SetChevronOffset(int32_t value);
    int32_t GetChevronSize() const { return FChevronSize; }
    void SetChevronSize(int32_t value);
    TppWKView* GetChevronParentView() const { return FChevronParentView; }
    void SetChevronParentView(TppWKView* value);
    bool GetCustomizing() const { return FCustomizing; }
    void SetCustomizing(bool value);
    TppWKDoneActionData& DoneActionData() { return FDoneActionData; }
    bool IsPopup() const { return FIsPopup; }
    bool IsToolbar() const { return FIsToolbar; }
    void SetIsToolbar(bool value);
    int32_t GetMaxHeight() const { return FMaxHeight; }
    void SetMaxHeight(int32_t value) { FMaxHeight = value; }
    const TRect& GetMonitorRect() const { return FMonitorRect; }
    void SetMonitorRect(const TRect& value) { FMonitorRect = value; }
    bool GetMouseOverSelected() const { return FMouseOverSelected; }
    bool GetNewViewersGetHighestPriority() const { return FNewViewersGetHighestPriority; }
    void SetNewViewersGetHighestPriority(bool value) { FNewViewersGetHighestPriority = value; }
    TppWKItemViewer* GetOpenViewer() const { return FOpenViewer; }
    TppWKView* GetOpenViewerView() const { return FOpenViewerView; }
    TppWKPopupWindow* GetOpenViewerWindow() const { return FOpenViewerWindow; }
    TppWKViewOrientation GetOrientation() const { return FOrientation; }
    void SetOrientation(TppWKViewOrientation value);
    TppWKCustomItem* GetParentItem() const { return FParentItem; }
    TppWKCustomItem* GetCurParentItem() const { return FCurParentItem; }
    TppWKView* GetParentView() const { return FParentView; }
    int32_t GetScrollOffset() const { return FScrollOffset; }
    TppWKItemViewer* GetSelected() const { return FSelected; }
    void SetSelected(TppWKItemViewer* value) { Select(value, false); }
    bool GetSelectedViaMouse() const { return FSelectedViaMouse; }
    bool GetShowUpArrow() const { return FShowUpArrow; }
    bool GetShowDownArrow() const { return FShowDownArrow; }
    const TppWKViewState& GetState() const { return FState; }
    void SetState(const TppWKViewState& value) { FState = value; }
    void Include(TppWKViewStateItem flag) { FState.Include(flag); }
    void Exclude(TppWKViewStateItem flag) { FState.Exclude(flag); }
    const TppWKViewStyle& GetStyle() const { return FStyle; }
    void SetStyle(const TppWKViewStyle& value);
    bool GetUsePriorityList() const { return FUsePriorityList; }
    void SetUsePriorityList(bool value);
    int32_t GetViewerCount() const { return static_cast<int32_t>(FViewers.size()); }
    TppWKItemViewer* GetViewer(int32_t index) const { return FViewers[static_cast<size_t>(index)].get(); }
    const std::vector<TppWKItemViewer*>& GetPriorityList() const { return FPriorityList; }
    TWinControl* GetWindow() const { return FWindow; }
    int32_t GetWrapOffset() const { return FWrapOffset; }
    void SetWrapOffset(int32_t value);
    int32_t GetInternalViewersAtFront() const { return FInternalViewersAtFront; }
    bool IsValidated() const { return FValidated; }

    // --- Virtual operations
    virtual void ApplyLayoutSize(int32_t width, int32_t height);
    virtual void RecalculateLayout(TPoint& size);
    virtual TppWKCustomItem* FindChevronItem();
    virtual void ComputeMargins(TppWKViewOrientation orientation, TRect& margins);
    virtual TppWKCustomItem* FindTrailingGroupItem();
    virtual TppWKCustomItem* FindLeadingGroupItem();
    virtual void ProcessKey(uint16_t& key, TShiftState shift);
    virtual TFont* GetFont();
    virtual void InvalidatePositions();

    // --- Viewers
    // EWKItemError for an item without viewer.
    TppWKItemViewer* Find(TppWKCustomItem* item) const;
    int32_t IndexOf(const TppWKItemViewer* viewer) const;
    TppWKItemViewer* ViewerFromPoint(const TPoint& p);
    bool ContainsView(const TppWKView* view) const;
    void GetOffEdgeControlList(std::vector<TControl*>& list) const;

    // --- Layout
    void ValidatePositions();
    void TryValidatePositions();
    void UpdatePositions(TPoint& size);
    void BeginUpdate();
    void EndUpdate();
    // The layout over measured sizes without touching anything.
    TppWKLayoutResult ComputeLayout(bool canMoveControls, TppWKViewOrientation orientation, int32_t wrapOffset,
                                    int32_t chevronOffset, int32_t chevronSize, const TPoint& minTotalSize);
    // The least size the layout of a toolbar reserves (a docked toolbar's row).
    TPoint FMinTotalSize;

    // --- Painting
    void DrawSubitems(TCanvas& canvas);
    void Invalidate(TppWKItemViewer* viewer);
    void DrawItem(TCanvas& canvas, TppWKItemViewer* viewer);

    // --- Selection and popups
    void Select(TppWKItemViewer* value, bool viaMouse);
    void UpdateSelection(const TPoint* screenPoint, bool allowNewSelection);
    TppWKItemViewer* FirstSelectable();
    TppWKItemViewer* NextSelectable(TppWKItemViewer* curViewer, bool goForward);
    TppWKItemViewer* NextSelectableWithAccel(TppWKItemViewer* curViewer, QChar key, bool requirePrimaryAccel,
                                             bool& isOnlyItemWithAccel);
    bool OpenChildPopup(bool selectFirstItem);
    void CloseChildPopups();
    void CancelChildPopups();
    void ScrollSelectedIntoView();
    void Scroll(bool down);
    void ExecuteSelected(bool givePriority);
    void GivePriority(TppWKItemViewer* viewer);
    TppWKItemViewer* HighestPriorityViewer();
    void RecreateAllViewers();
    void SetCapture();
    void CancelCapture();
    TWinControl* GetCaptureWnd() const;
    void SetCaptureWnd(TWinControl* value) { FCaptureWnd = value; }
    // Records that a popup window is the open child of this view.
    void SetOpenPopup(TppWKPopupWindow* window, TppWKView* view, TppWKItemViewer* viewer);
    void TimerExpired(int timer);
    void StopAllTimers();
    bool TimerRunning(int timer) const { return (FActiveTimers >> timer) & 1; }

    // --- Modal endings (on the root view)
    TppWKView* RootView();
    void EndModal();
    void EndModalWithClick(TppWKItemViewer* viewer);
    void EndModalWithHelp(int32_t contextID);
    void EndModalWithSystemMenu(TWinControl* wnd, uint32_t key);
    void EnterToolbarLoop(const TppWKEnterToolbarLoopOptions& options);
    // Tells screen readers which viewer has the focus, while this view and
    // its root are modal: the selection, else the parent view's.
    void NotifyFocusEvent();
    // Shows the accelerator underlines when asked, the style hides none, or
    // the system always shows them.
    void SetAccelsVisibility(bool showAccels);

    void ItemNotification(TppWKCustomItem* sender, bool relayed, TppWKItemChangedAction action, int32_t index,
                          TppWKCustomItem* item) override;

    // The last mouse position a menu loop processed; unknown after a capture
    // was cancelled, so that the loop reads the mouse again.
    static bool& LastPositionValid();

protected:
    void Notification(TComponent* component, TOperation operation) override;
    void StartTimer(int timer, uint32_t interval);
    void StopTimer(int timer);

private:
    void SetCurParentItem(TppWKCustomItem* value);
    void InsertItemViewers(size_t index, TppWKCustomItem* item, int32_t groupLevel, bool addToPriorityList,
                           bool atFront);
    void ItemInserted(TppWKCustomItem* sender, TppWKCustomItem* item);
    void RemoveViewer(size_t index);
    // A new viewer for the same item in the same place.
    void ReplaceViewer(size_t index);
    void RemoveItemViewers(TppWKCustomItem* item);
    void RecreateItemViewers(TppWKCustomItem* item);
    void RelayoutOpenViews();
    TppWKView* NearestToolbar();
    bool IsModal() const { return FState.Contains(vsModal); }

    int32_t FActiveTimers = 0;
    TColor FBackgroundColor;
    TPoint FBaseSize;
    bool FCapture = false;
    TWinControl* FCaptureWnd = nullptr;
    int32_t FChevronOffset = 0;
    int32_t FChevronSize = 0;
    TppWKView* FChevronParentView = nullptr;
    TppWKCustomItem* FCurParentItem = nullptr;
    bool FCustomizing = false;
    TppWKDoneActionData FDoneActionData;
    int32_t FInternalViewersAtEnd = 0;
    int32_t FInternalViewersAtFront = 0;
    bool FIsPopup = false;
    bool FIsToolbar = false;
    int32_t FMaxHeight = 0;
    TRect FMonitorRect;
    bool FMouseOverSelected = false;
    bool FNewViewersGetHighestPriority = true;
    TppWKItemViewer* FOpenViewer = nullptr;
    TppWKView* FOpenViewerView = nullptr;
    TppWKPopupWindow* FOpenViewerWindow = nullptr;
    TppWKView* FParentView = nullptr;
    TppWKCustomItem* FParentItem = nullptr;
    std::vector<TppWKItemViewer*> FPriorityList;
    TppWKViewOrientation FOrientation = wkvoHorizontal;
    int32_t FScrollOffset = 0;
    TppWKItemViewer* FSelected = nullptr;
    bool FSelectedViaMouse = false;
    bool FShowDownArrow = false;
    bool FShowUpArrow = false;
    TppWKViewState FState;
    TppWKViewStyle FStyle;
    int32_t FUpdating = 0;
    bool FUsePriorityList = false;
    bool FValidated = false;
    std::vector<std::unique_ptr<TppWKItemViewer>> FViewers;
    TWinControl* FWindow = nullptr;
    int32_t FWrapOffset = 0;
};

// The framework's menu font (Tahoma 8, the system's menu font).
TFont* ppWKMenuFont();
