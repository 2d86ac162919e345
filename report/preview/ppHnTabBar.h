/*
 * Declares a tab bar control, the tabs it shows, the collection holding them and the painters that
 * measure and draw them. The bar owns the collection and has both the item and the collection
 * class as friends, while an item in turn lets the bar into its private fields, so the three form
 * one unit. Measuring and drawing go through the abstract painter, which gets a canvas and a tab
 * and answers with sizes and rectangles. Which tab is selected, hot or closing is recorded in the
 * bar as pointers, not in the tabs.
 */
#pragma once
// A row of tabs the user selects, closes, reorders and scrolls, drawn by an
// exchangeable painter. The preview's notebook switches between its outline
// and thumbnail pages with one. Tabs are items of a collection the bar owns;
// each has a caption, an image, a hint, a popup menu, enabled, visible and
// modified states and a user reference.
//
// Tabs that do not fit scroll: the left index counts the visible tabs
// scrolled out to the left, which the layout parks at negative positions,
// and two small arrow buttons at the right end move it.

#include "platform/core/Classes.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ImgList.h"

#include <QString>

#include <functional>
#include <memory>

class TBitmap;
class TCanvas;
class TPopupMenu;
class TSpeedButton;
class TppHnCustomTabBar;
class TppHnTabBarItem;

using TppHnGetEnabledEvent = std::function<void(TObject* Sender, bool& Enabled)>;
using TppHnGetModifiedEvent = std::function<void(TObject* Sender, bool& Modified)>;
using TppHnTabBarClosingEvent = std::function<void(TObject* Sender, TppHnTabBarItem* Item, bool& AllowClose)>;
using TppHnTabBarItemEvent = std::function<void(TObject* Sender, TppHnTabBarItem* Item)>;
using TppHnTabBarSelectingEvent = std::function<void(TObject* Sender, TppHnTabBarItem* Item, bool& AllowSelect)>;
using TppHnTabBarChangeEvent = std::function<void(TObject* Sender, int32_t NewIndex, bool& AllowChange)>;
using TNotifyEvent = std::function<void(TObject* Sender)>;

VELMIRA_ENUM(TppHnTabBarOrientation, uint8_t, toTop, toBottom)

// What a control kept in step with the selected tab offers: it shows the
// page with the tab's index.
class IppHnPageList {
public:
    virtual ~IppHnPageList() = default;
    virtual void ShowPage(int32_t aIndex) = 0;
};

// One tab as a collection item. It is not a component, so it gets no free notifications of its own
// for the popup menu or the user object it points to.
class TppHnTabBarItem : public TCollectionItem {
    VELMIRA_CLASS(TppHnTabBarItem, TCollectionItem)

public:
    explicit TppHnTabBarItem(TCollection* aCollection);
    // Hidden first, so that the selection moves on before the tab leaves.
    ~TppHnTabBarItem() override;

    void Assign(TPersistent* aSource) override;

    // The test stops at the first false, so GetEnabled is not asked for a hidden tab. A tab that
    // is visible but disabled still shows in the bar and yields false here.
    bool CanSelect() const { return GetVisible() && GetEnabled(); }
    TppHnTabBarItem* GetNextVisible() const;
    TppHnTabBarItem* GetPreviousVisible() const;
    void MakeVisible();
    TCustomImageList* GetImages() const;
    TppHnCustomTabBar* GetTabBar() const;

    const QString& GetCaption() const { return FCaption; }
    void SetCaption(const QString& aValue);
    int32_t GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int32_t aValue);
    bool GetEnabled() const;
    void SetEnabled(bool aValue);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool aValue);
    bool GetModified() const;
    void SetModified(bool aValue);
    int32_t GetTag() const { return FTag; }
    // Like the data, hint, name and show-hint setters, this stores the value and calls nothing, so
    // no layout or repaint follows from it.
    void SetTag(int32_t aValue) { FTag = aValue; }
    TObject* GetData() const { return FData; }
    // Stores the pointer alone: the object held before is not freed, and the caller has to keep
    // the new one alive for as long as the tab may hand it out. FindData looks a tab up by this
    // reference.
    void SetData(TObject* aValue) { FData = aValue; }
    const QString& GetHint() const { return FHint; }
    void SetHint(const QString& aValue) { FHint = aValue; }
    const QString& GetName() const { return FName; }
    void SetName(const QString& aValue) { FName = aValue; }
    bool GetShowHint() const { return FShowHint; }
    void SetShowHint(bool aValue) { FShowHint = aValue; }
    TPopupMenu* GetPopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* aValue);
    void SetIndexValue(int32_t aValue);

    // Closing, hot and selected have no fields in the tab. The bar holds a single pointer for each
    // state, so two tabs can't be in the same one at once.
    bool GetClosing() const;
    TRect GetDisplayRect() const;
    bool GetHot() const;
    bool GetSelected() const;
    // Setting true selects the tab; false does nothing.
    void SetSelected(bool aValue);

    // A handler answers by changing the bool reference. An empty std::function throws when called,
    // so test it before each call.
    TppHnGetEnabledEvent OnGetEnabled;
    TppHnGetModifiedEvent OnGetModified;

private:
    // FLeft has no accessor, and this friendship is what lets the bar's layout set it.
    friend class TppHnCustomTabBar;
    void TabChanged();

    // Negative from the start, the side on which the layout parks scrolled-out tabs, so a tab not
    // laid out yet does not pass for one at the left edge, 0.
    int32_t FLeft = -1;
    // By the usual image list convention -1 means no image, as 0 is already the first one.
    int32_t FImageIndex = -1;
    bool FEnabled = true;
    bool FVisible = true;
    int32_t FTag = 0;
    TObject* FData = nullptr;
    QString FHint;
    QString FName;
    QString FCaption;
    TCustomImageList* FImages = nullptr;
    bool FModified = false;
    TPopupMenu* FPopupMenu = nullptr;
    bool FShowHint = true;
};

class TppHnTabBarItems : public TOwnedCollection {
    VELMIRA_CLASS(TppHnTabBarItems, TOwnedCollection)

public:
    explicit TppHnTabBarItems(TppHnCustomTabBar* aTabBar);

    // The cast is unchecked and relies on the collection holding nothing but TppHnTabBarItem
    // objects.
    TppHnTabBarItem* GetItems(int32_t aIndex) const { return static_cast<TppHnTabBarItem*>(GetItem(aIndex)); }
    // Assigns the given item's values when it is another item.
    void SetItems(int32_t aIndex, TppHnTabBarItem* aValue);
    int32_t IndexOf(const TppHnTabBarItem* aItem) const;
    TppHnCustomTabBar* GetTabBar() const { return FTabBar; }

protected:
    // This class is a friend of the bar, so the override can reach the bar's protected and private
    // members, such as TabsChanged.
    void Update(TCollectionItem* aItem) override;

private:
    // Not owned: the bar owns this collection, so the pointer is good for as long as the
    // collection lives inside its bar.
    TppHnCustomTabBar* FTabBar;
};

// Measures and draws the tabs of a bar.
class TppHnTabBarPainter : public TComponent {
    VELMIRA_CLASS(TppHnTabBarPainter, TComponent)

public:
    explicit TppHnTabBarPainter(TComponent* aOwner) : TComponent(aOwner) {}

    virtual void PainterChanged();
    virtual void DrawBackground(TCanvas& Canvas, TppHnCustomTabBar* TabBar, const TRect& Rect) = 0;
    virtual void DrawTab(TCanvas& Canvas, TppHnTabBarItem* Tab, const TRect& Rect) = 0;
    // A divider is named by the tab on its left, here and in DividerWidth, so its width and look
    // may differ from tab to tab.
    virtual void DrawDivider(TCanvas& Canvas, TppHnTabBarItem* LeftTab, const TRect& Rect) = 0;
    virtual void DrawMoveDivider(TCanvas& Canvas, TppHnTabBarItem* Tab, bool MoveLeft) = 0;
    virtual int32_t DividerWidth(TCanvas& Canvas, TppHnTabBarItem* LeftTab) = 0;
    // Sizes are asked of the painter and not stored in the tab, so a new painter, font or caption
    // makes positions from an earlier layout stale.
    virtual TSize TabSize(TCanvas& Canvas, TppHnTabBarItem* Tab) = 0;
    // The box is derived from the tab's rectangle. Drawing and hit testing agree as long as both
    // ask here with the same rectangle.
    virtual TRect CloseRect(TCanvas& Canvas, TppHnTabBarItem* Tab, const TRect& TabRect) = 0;
    virtual int32_t SpareMetric() = 0;

    // A single slot: assigning a handler replaces the one before, so one listener at a time hears
    // of changes.
    TNotifyEvent OnChange;
};

// Flat tabs with a close box, in colours and fonts of their own.
class TppHnModernTabBarPainter : public TppHnTabBarPainter {
    VELMIRA_CLASS(TppHnModernTabBarPainter, TppHnTabBarPainter)

public:
    explicit TppHnModernTabBarPainter(TComponent* aOwner);
    ~TppHnModernTabBarPainter() override;

    void DrawBackground(TCanvas& Canvas, TppHnCustomTabBar* TabBar, const TRect& Rect) override;
    void DrawTab(TCanvas& Canvas, TppHnTabBarItem* Tab, const TRect& Rect) override;
    void DrawDivider(TCanvas& Canvas, TppHnTabBarItem* LeftTab, const TRect& Rect) override;
    void DrawMoveDivider(TCanvas& Canvas, TppHnTabBarItem* Tab, bool MoveLeft) override;
    int32_t DividerWidth(TCanvas& Canvas, TppHnTabBarItem* LeftTab) override;
    TSize TabSize(TCanvas& Canvas, TppHnTabBarItem* Tab) override;
    TRect CloseRect(TCanvas& Canvas, TppHnTabBarItem* Tab, const TRect& TabRect) override;
    int32_t SpareMetric() override { return 1; }

    TFont* GetFont() const { return FFont.get(); }
    // Copies the values into the painter's own font. The caller keeps its object, and a pointer
    // from GetFont stays the same.
    void SetFont(TFont* aValue) { FFont->Assign(aValue); }
    TFont* GetDisabledFont() const { return FDisabledFont.get(); }
    void SetDisabledFont(TFont* aValue) { FDisabledFont->Assign(aValue); }
    TFont* GetSelectedFont() const { return FSelectedFont.get(); }
    void SetSelectedFont(TFont* aValue) { FSelectedFont->Assign(aValue); }

    // The colours; each setter repaints the bar on a change.
    enum TColorRole : uint8_t {
        // The roles index both FColors and DefaultColors. A new role goes before crColorRoleCount,
        // with its default at the same place in the table; a missing default would silently become
        // zero. For example, crDividerColor is index 12 and takes 0x99A8AC.
        crColor, crTabColor, crControlDivideColor, crBorderColor, crModifiedCrossColor, crCloseRectColor,
        crCloseRectColorDisabled, crCloseCrossColorDisabled, crCloseCrossColorSelected, crCloseCrossColor,
        crCloseColor, crCloseColorSelected, crDividerColor, crMoveDividerColor, crColorRoleCount
    };
    // The defaults, in the order of the roles.
    static constexpr TColor DefaultColors[crColorRoleCount] = {
        clWindow, clBtnFace, 0, 0xC0C0C0, 0x0000FF, 0x868686, 0xD6D6D6, 0xADADAD, 0, 0x5D5D5D, 0xFFFFFF, 0xF4F4F4,
        0x99A8AC, 0};
    // There is no range check: crColorRoleCount is a count, 14, and not a valid role.
    TColor GetColorOf(TColorRole aRole) const { return FColors[aRole]; }
    void SetColorOf(TColorRole aRole, TColor aValue);
    // The published accessors of each role.
    template <TColorRole R> TColor GetRoleColor() const { return FColors[R]; }
    // The role is fixed at compile time, so SetRoleColor<crBorderColor> is a function of its own
    // taking just the colour, and its address can serve as a plain setter.
    template <TColorRole R> void SetRoleColor(TColor aValue) { SetColorOf(R, aValue); }
    TColor GetColor() const { return FColors[crColor]; }
    void SetColor(TColor aValue) { SetColorOf(crColor, aValue); }
    TColor GetTabColor() const { return FColors[crTabColor]; }
    void SetTabColor(TColor aValue) { SetColorOf(crTabColor, aValue); }
    TColor GetDividerColor() const { return FColors[crDividerColor]; }
    void SetDividerColor(TColor aValue) { SetColorOf(crDividerColor, aValue); }

private:
    void DrawCloseBox(TCanvas& Canvas, TppHnTabBarItem* Tab, const TRect& Rect, bool Selected);

    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TFont> FDisabledFont;
    std::unique_ptr<TFont> FSelectedFont;
    // Without an initialiser here, so the constructor has to fill all the roles before anything is
    // drawn.
    TColor FColors[crColorRoleCount];
};

// The bar marks the selected, hot, closing and other special tabs with raw pointers into its
// collection. When a tab goes, none of them may still point to it, or a later paint or mouse event
// would read a freed object.
class TppHnCustomTabBar : public TCustomControl {
    VELMIRA_CLASS(TppHnCustomTabBar, TCustomControl)

public:
    explicit TppHnCustomTabBar(TComponent* aOwner);
    ~TppHnCustomTabBar() override;

    TppHnTabBarItem* AddTab(const QString& aCaption);
    // Captions compare exactly, case included.
    TppHnTabBarItem* FindTab(const QString& aCaption) const;
    TppHnTabBarItem* FindData(const TObject* aData) const;
    TppHnTabBarItem* TabAt(int32_t X, int32_t Y);
    void MakeVisible(TppHnTabBarItem* aTab);
    void DragDrop(TObject* Source, int32_t X, int32_t Y) override;
    void DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) override;
    TppHnTabBarItem* GetLeftTab() const;
    void SetLeftTab(TppHnTabBarItem* aValue);
    void LayoutTabs();

    TppHnTabBarItems* GetTabs() const { return FTabs.get(); }
    // Copies into the existing collection, so the argument stays the caller's and the pointer from
    // GetTabs does not change. Don't rely on tab pointers fetched before the call.
    void SetTabs(TppHnTabBarItems* aValue) { FTabs->Assign(aValue); }
    // The assigned painter, else the bar's own modern one, made on first use.
    TppHnTabBarPainter* GetPainter();
    // The painter assigned; none while the bar paints with its own.
    TppHnTabBarPainter* GetAssignedPainter() const { return FPainter; }
    void SetPainter(TppHnTabBarPainter* aValue);
    TCustomImageList* GetImages() const { return FImages; }
    void SetImages(TCustomImageList* aValue);
    TCustomControl* GetPageList() const { return FPageList; }
    void SetPageList(TCustomControl* aValue);
    TppHnTabBarItem* GetSelectedTab() const { return FSelectedTab; }
    // A request rather than a plain assignment: selecting can be refused through QueryTabSelect,
    // so read GetSelectedTab afterwards when the outcome matters.
    void SetSelectedTab(TppHnTabBarItem* aValue);
    TppHnTabBarItem* GetHotTab() const { return FHotTab; }
    TppHnTabBarItem* GetClosingTab() const { return FClosingTab; }
    bool GetCloseButton() const { return FCloseButton; }
    void SetCloseButton(bool aValue);
    bool GetRightClickSelect() const { return FRightClickSelect; }
    // Behaviour switches such as this one are just stored and cause no repaint by themselves,
    // unlike SetMargin or SetOrientation, which are defined out of line.
    void SetRightClickSelect(bool aValue) { FRightClickSelect = aValue; }
    bool GetHotTracking() const { return FHotTracking; }
    void SetHotTracking(bool aValue) { FHotTracking = aValue; }
    int32_t GetMargin() const { return FMargin; }
    void SetMargin(int32_t aValue);
    bool GetAutoFreeClosed() const { return FAutoFreeClosed; }
    void SetAutoFreeClosed(bool aValue) { FAutoFreeClosed = aValue; }
    bool GetAllowUnselected() const { return FAllowUnselected; }
    void SetAllowUnselected(bool aValue) { FAllowUnselected = aValue; }
    bool GetSelectBeforeClose() const { return FSelectBeforeClose; }
    void SetSelectBeforeClose(bool aValue) { FSelectBeforeClose = aValue; }
    bool GetFlatScrollButtons() const { return FFlatScrollButtons; }
    void SetFlatScrollButtons(bool aValue);
    bool GetAllowTabMoving() const { return FAllowTabMoving; }
    void SetAllowTabMoving(bool aValue) { FAllowTabMoving = aValue; }
    TppHnTabBarOrientation GetOrientation() const { return FOrientation; }
    void SetOrientation(TppHnTabBarOrientation aValue);
    // The bar's own hint, shown where no tab hint applies.
    const QString& GetBarHint() const { return FBarHint; }
    void SetBarHint(const QString& aValue) { FBarHint = aValue; }
    int32_t GetLeftIndex() const { return FLeftIndex; }
    int32_t GetBarWidth() const { return FBarWidth; }
    int32_t GetRequiredWidth() const { return FRequiredWidth; }
    TSpeedButton* GetLeftScrollButton() const { return FBtnLeftScroll; }
    TSpeedButton* GetRightScrollButton() const { return FBtnRightScroll; }
    bool GetDestroying() const { return FDestroying; }

    // Closing, selecting and OnTabChange carry a bool reference through which a handler can
    // refuse; the others only report. As with the tab's events, an empty one must not be called.
    TppHnTabBarClosingEvent OnTabClosing;
    TppHnTabBarItemEvent OnTabSelected;
    TppHnTabBarItemEvent OnTabClosed;
    TppHnTabBarSelectingEvent OnTabSelecting;
    TNotifyEvent OnChange;
    TNotifyEvent OnTabChanged;
    TppHnTabBarChangeEvent OnTabChange;

protected:
    virtual void PaintTab(TCanvas& aCanvas, TppHnTabBarItem* aTab);
    // The Query hooks return whether to go on and the After hooks return nothing, so a descendant
    // that wants to refuse must do it in the former.
    virtual bool QueryTabClose(TppHnTabBarItem* aTab);
    virtual void AfterTabClose(TppHnTabBarItem* aTab);
    virtual bool QueryTabSelect(TppHnTabBarItem* aTab);
    virtual void AfterTabSelect(TppHnTabBarItem* aTab);
    virtual void TabsChanged();
    virtual void ImageListChanged();
    virtual void ScrollButtonClick(TObject* Sender);

    // Messages not handled in the override must be passed on to the inherited one, or the control
    // loses its standard behaviour.
    void Dispatch(TMessage& message) override;
    void Paint() override;
    void Resize() override;
    // The painter, images and page list are raw pointers to components that may be freed before
    // the bar. This notification is the place to drop them, and also the tabs' popup menus, as
    // tabs are not notified themselves. A new component reference needs its case here too.
    void Notification(TComponent* aComponent, TOperation aOperation) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    // A drag may end without a drop on this bar, so cleanup needed in either case belongs here and
    // not in DragDrop.
    void DoEndDrag(TObject* Target, int32_t X, int32_t Y) override;

private:
    friend class TppHnTabBarItem;
    friend class TppHnTabBarItems;
    // The tab whose selection survives a change of the tabs.
    TppHnTabBarItem* NextSelectableTab() const;
    void TabRemoving(TppHnTabBarItem* aTab);
    void UpdateScrollButtons();
    void FreeScrollButtons();
    TSpeedButton* CreateScrollButton(bool aLeft);
    void SetHotTab(TppHnTabBarItem* aValue);
    void UpdateHint(TppHnTabBarItem* aTab);
    void RemoveInsertMark();
    bool PointInCloseBox(TppHnTabBarItem* aTab, int32_t X, int32_t Y);

    // Declared first of the fields, so it would be destroyed last if left to the implicit cleanup,
    // when the later members are already gone. Destroying tabs moves the selection, which needs
    // the bar, so mind this order when changing the destructor or the fields.
    std::unique_ptr<TppHnTabBarItems> FTabs;
    TppHnTabBarPainter* FPainter = nullptr;
    // Kept apart from FPainter so that GetAssignedPainter can still report none while the bar
    // draws with its own. Null until GetPainter first needs it.
    TppHnTabBarPainter* FDefaultPainter = nullptr;
    // The link through which an image list reports changes. It has to follow FImages when the list
    // is exchanged, or the bar would go on listening to the old one.
    TChangeLink FChangeLink;
    bool FCloseButton = true;
    bool FRightClickSelect = true;
    TCustomImageList* FImages = nullptr;
    bool FHotTracking = false;
    TppHnTabBarItem* FHotTab = nullptr;
    TppHnTabBarItem* FSelectedTab = nullptr;
    TppHnTabBarItem* FClosingTab = nullptr;
    TppHnTabBarItem* FLastInsertTab = nullptr;
    TppHnTabBarItem* FMouseDownClosingTab = nullptr;
    int32_t FMargin = 6;
    bool FAutoFreeClosed = true;
    bool FAllowUnselected = false;
    bool FSelectBeforeClose = false;
    // Held as a control, so calling ShowPage takes a cast to IppHnPageList.
    TCustomControl* FPageList = nullptr;
    // Counts visible tabs, so it is not a collection index. With tabs A, B, C and D where B is
    // hidden, a value of 1 scrolls out A, and the first tab shown is C, whose collection index is
    // 2.
    int32_t FLeftIndex = 0;
    int32_t FLastTabRight = 0;
    int32_t FRequiredWidth = 0;
    int32_t FBarWidth = 0;
    TSpeedButton* FBtnLeftScroll = nullptr;
    TSpeedButton* FBtnRightScroll = nullptr;
    // TBitmap is only forward declared here, so the bar's destructor must stay in a source file
    // that includes the full type.
    std::unique_ptr<TBitmap> FBmpLeftScroll;
    std::unique_ptr<TBitmap> FBmpRightScroll;
    QString FBarHint;
    bool FFlatScrollButtons = true;
    bool FAllowTabMoving = false;
    TppHnTabBarOrientation FOrientation = toTop;
    bool FDestroying = false;
};

// Adds no behaviour, only the inherited constructors and a class identity of its own.
class TppHnTabBar : public TppHnCustomTabBar {
    VELMIRA_CLASS(TppHnTabBar, TppHnCustomTabBar)

public:
    using TppHnCustomTabBar::TppHnCustomTabBar;
};
