#pragma once
// Popup windows and the modal menu loop.
//
// Submenus, drop-down and context menus are borderless top-level windows
// that each show one popup view of an item's children. While any is open,
// the menu loop owns the mouse and reads the input itself: it routes mouse
// and keys to the views, and ends when a view records a done action, the
// user clicks elsewhere (that click then reaches the window under it) or the
// capture is lost. The done action runs after the loop has been left.

#include "report/toolbar/ppWKDItem.h"

class TInputQueue;
struct THintInfo;

// Told to a popup window about its showing (WParam): 1 asks whether it may
// animate (a non-zero answer says no), 2 follows the end of its animation,
// 3 a showing without one.
constexpr uint32_t WM_WK_POPUPSHOW = 0x062A;
// How long a popup takes to appear, in milliseconds.
constexpr int32_t ppWKPopupAnimationTime = 150;

// Where a popup goes, from the proposed position and what lies around it.
struct TppWKPopupParentInfo {
    bool Exists = false;
    bool VerticalToolbar = false;
    // The parent view's shown viewers on screen.
    std::vector<TRect> Viewers;
};
// Adjusts rec to its monitor; answers whether the popup opens on the
// opposite (left) side, so that its own submenus keep doing so.
bool PlacePopup(TppWKPopupPositionRec& rec, const TppWKPopupParentInfo& parent);

class TppWKPopupView;

class TppWKPopupWindow : public TCustomControl {
    VELMIRA_CLASS(TppWKPopupWindow, TCustomControl)

public:
    TppWKPopupWindow(TComponent* owner, TppWKView* parentView, TppWKCustomItem* item, bool customizing);
    ~TppWKPopupWindow() override;

    TppWKPopupView* GetView() const { return FView; }
    const TppWKAnimationDirection& GetAnimationDirection() const { return FAnimationDirection; }
    void SetAnimationDirection(const TppWKAnimationDirection& value) { FAnimationDirection = value; }
    // The border on each side.
    virtual TPoint BorderSize() const { return {3, 3}; }
    // Showing animates the popup when the menus animate, unless it opened
    // with an entry selected (from the keyboard) or its parent view asks
    // for none; hiding finishes a running animation first.
    void SetVisible(bool value) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;
    void Paint() override;
    virtual void PaintScrollArrows(TCanvas& canvas);
    void PaintFrame(TCanvas& canvas);

private:
    // The selected entry's hint and rectangle; false without a selection.
    bool AnswerHint(THintInfo& info);

    TppWKAnimationDirection FAnimationDirection;
    TppWKPopupView* FView = nullptr;
};

class TppWKPopupView : public TppWKView {
    VELMIRA_CLASS(TppWKPopupView, TppWKView)

public:
    TppWKPopupView(TppWKPopupWindow* window, TppWKView* parentView, TppWKCustomItem* parentItem, bool customizing);

    void ApplyLayoutSize(int32_t width, int32_t height) override;
    TFont* GetFont() override;

private:
    TppWKPopupWindow* FPopupWindow;
};

// One run of the modal menu loop.
class TppWKModalHandler {
public:
    // The loop's capture sits on a hidden window of its own; readers hear
    // the menu start and end on the given window (the toolbar's), if any.
    explicit TppWKModalHandler(TWinControl* existingWnd);
    ~TppWKModalHandler();
    TppWKModalHandler(const TppWKModalHandler&) = delete;
    TppWKModalHandler& operator=(const TppWKModalHandler&) = delete;

    TWinControl* GetWnd() const { return FWnd; }
    void Loop(TppWKView* rootView, bool mouseDown, bool executeSelected, bool fromMSAA, bool trackRightButton);

private:
    bool FCreatedWnd = false;
    bool FInited = false;
    TWinControl* FWnd = nullptr;
    std::unique_ptr<TWinControl> FOwnWnd;
    TWinControl* FEventWnd;
};

// Performs how a menu loop ended: clicks the item (deferred), opens a
// window's system menu or asks for help.
void RunDoneAction(const TppWKDoneActionData& data);

// Makes the root item of a popup menu.
using TppWKRootItemClass = TppWKRootItem* (*)(TComponent* owner);

// A popup menu whose entries are an item tree; items stored under the menu
// come back into its tree.
class TppWKPopupMenu : public TPopupMenu, public IppWKItems {
    VELMIRA_CLASS(TppWKPopupMenu, TPopupMenu)

public:
    explicit TppWKPopupMenu(TComponent* owner);
    ~TppWKPopupMenu() override;

    TppWKRootItem* GetItems() const { return FItem; }
    TppWKCustomItem* ItemsRoot() override { return FItem; }
    TCustomImageList* GetImages() const { return FItem->GetSubMenuImages(); }
    void SetImages(TCustomImageList* value) { FItem->SetSubMenuImages(value); }
    TppWKCustomItem* GetLinkSubitems() const { return FItem->GetLinkSubitems(); }
    void SetLinkSubitems(TppWKCustomItem* value) { FItem->SetLinkSubitems(value); }
    const TppWKItemOptions& GetOptions() const { return FItem->GetOptions(); }
    void SetOptions(const TppWKItemOptions& value) { FItem->SetOptions(value); }

    void Popup(int32_t x, int32_t y) override;
    bool IsShortCut(const TMessage& message) override;
    void GetChildren(const TGetChildProc& proc, TComponent* root) override;
    void SetChildOrder(TComponent* child, int32_t order) override;

protected:
    // Descendant menus whose root is of another class.
    TppWKPopupMenu(TComponent* owner, TppWKRootItemClass rootItemClass);

private:
    TppWKRootItem* FItem;
};
