#pragma once
// Themed window controls that sit on forms beside the toolbars: a panel
// base that blends into its parent and tracks the mouse, an alignment
// panel whose margins inset its aligned children, a text control, and a
// push button painted by the current theme with an image, a drop-down or
// split menu, auto-repeat and radio groups.

#include "platform/ui/ExtCtrls.h"
#include "report/toolbar/ppWKV.h"
#include "report/toolbar/ppWKVStatusBars.h"

class TppWKVControlMargins : public TPersistent {
    VELMIRA_CLASS(TppWKVControlMargins, TPersistent)

public:
    TppWKVControlMargins() = default;

    int32_t GetLeft() const { return FLeft; }
    void SetLeft(int32_t value) { Store(FLeft, value); }
    int32_t GetTop() const { return FTop; }
    void SetTop(int32_t value) { Store(FTop, value); }
    int32_t GetRight() const { return FRight; }
    void SetRight(int32_t value) { Store(FRight, value); }
    int32_t GetBottom() const { return FBottom; }
    void SetBottom(int32_t value) { Store(FBottom, value); }
    void Assign(TPersistent* source) override;
    // The rectangle shrunk by the four margins.
    TRect Inset(const TRect& rect) const { return {rect.Left + FLeft, rect.Top + FTop, rect.Right - FRight, rect.Bottom - FBottom}; }

    std::function<void()> OnChange;

private:
    void Store(int32_t& field, int32_t value);
    void Modified();

    int32_t FLeft = 0;
    int32_t FTop = 0;
    int32_t FRight = 0;
    int32_t FBottom = 0;
};

class TppWKVPanelObject : public TCustomControl {
    VELMIRA_CLASS(TppWKVPanelObject, TCustomControl)

public:
    explicit TppWKVPanelObject(TComponent* owner);
    ~TppWKVPanelObject() override;

    bool GetMouseInControl() const { return FMouseInControl; }
    bool GetPushed() const { return FPushed; }
    bool GetSmartFocus() const { return FSmartFocus; }
    void SetSmartFocus(bool value) { FSmartFocus = value; }
    bool GetSpaceAsClick() const { return FSpaceAsClick; }
    void SetSpaceAsClick(bool value) { FSpaceAsClick = value; }
    void SetEnabled(bool value) override;

    virtual void DoMouseEnter();
    virtual void DoMouseLeave();
    virtual int32_t GetMinHeight();
    virtual int32_t GetMinWidth();
    void MouseEntered();
    void MouseLeft();
    // A scrolling parent scrolls the control into view; others do nothing.
    void MakeVisible();

    std::function<void(TObject*)> OnMouseEnter;
    std::function<void(TObject*)> OnMouseLeave;

protected:
    void Dispatch(TMessage& message) override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyUp(uint16_t& key, TShiftState shift) override;
    void DoEnter() override;
    void DoExit() override;
    // The background: the parent's picture for clNone, else the colour.
    void PaintBackground(TCanvas& canvas);

    bool FPushed = false;

private:
    static void TrackTick();
    // The form's active control lies in this control's parent.
    bool ParentHoldsActiveControl() const;
    // The focus for a press: the user sees where the control is.
    void FocusWithoutScrolling();

    // Set while a press takes the focus: the focus comes without scrolling.
    bool FDisableScroll = false;
    bool FMouseInControl = false;
    bool FSmartFocus = false;
    bool FSpaceAsClick = false;
};

class TppWKVAlignmentPanel : public TppWKVPanelObject {
    VELMIRA_CLASS(TppWKVAlignmentPanel, TppWKVPanelObject)

public:
    explicit TppWKVAlignmentPanel(TComponent* owner);

    TppWKVControlMargins* GetMargins() { return &FMargins; }
    void SetMargins(TppWKVControlMargins* value) { FMargins.Assign(value); }
    // The panel takes the size its children need along each side where
    // they ask for one (see AdjustToChildren).
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    int32_t GetMinHeight() override;
    int32_t GetMinWidth() override;

protected:
    void AdjustClientRect(TRect& rect) override;
    void AlignControls(TControl* control, TRect& rect) override;
    // Being designed, a dithered frame shows where the panel lies.
    void Paint() override;

private:
    // Along a side with children aligned to it or to the client area, the
    // least size they need (GetMinWidth, GetMinHeight); along a side
    // without, the far edge of the children placed freely, plus the margin.
    void AdjustToChildren();

    TppWKVControlMargins FMargins;
    bool FAutoSize = false;
    bool FAutoSizing = false;
};

class TppWKVTextObject : public TppWKVPanelObject {
    VELMIRA_CLASS(TppWKVTextObject, TppWKVPanelObject)

public:
    explicit TppWKVTextObject(TComponent* owner);

    TppWKVControlMargins* GetMargins() { return &FMargins; }
    const TppWKVControlMargins* GetMargins() const { return &FMargins; }
    void SetMargins(TppWKVControlMargins* value) { FMargins.Assign(value); }
    TTextTruncation GetWrapping() const { return FWrapping; }
    void SetWrapping(TTextTruncation value);
    bool GetShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool value);
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    void SetText(const QString& value) override;

    virtual void AdjustFont(TFont* font);
    virtual int32_t CalcHeight(TCanvas& canvas);
    // Measures (DT_CALCRECT) or draws the text; answers its height.
    virtual int32_t DoDrawText(TCanvas& canvas, TRect& rect, uint32_t flags);
    virtual void TextChanged();
    virtual TRect GetFocusRect(const TRect& rect);
    virtual TAlignment GetTextAlignment() const { return FAlignment; }
    virtual TRect GetTextMargins();

protected:
    void Dispatch(TMessage& message) override;
    void Paint() override;
    uint32_t TextFlags() const;
    void AutoSizeHeight();

    TAlignment FAlignment = taLeftJustify;

private:
    TppWKVControlMargins FMargins;
    TTextTruncation FWrapping = twNone;
    bool FShowAccelChar = true;
    bool FAutoSize = true;
    bool FUpdating = false;
};

VELMIRA_ENUM(TButtonStyle, uint8_t, bsNormal, bsFlat)
VELMIRA_ENUM(TButtonLayout, uint8_t, blGlyphLeft, blGlyphTop, blGlyphRight, blGlyphBottom)

class TppWKVCustomButton : public TppWKVTextObject {
    VELMIRA_CLASS(TppWKVCustomButton, TppWKVTextObject)

public:
    explicit TppWKVCustomButton(TComponent* owner);
    ~TppWKVCustomButton() override;

    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    bool GetAllowAllUnchecked() const { return FAllowAllUnchecked; }
    void SetAllowAllUnchecked(bool value);
    int32_t GetBorderSize() const { return FBorderSize; }
    void SetBorderSize(int32_t value);
    TButtonStyle GetButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TButtonStyle value);
    bool GetChecked() const { return FChecked; }
    void SetChecked(bool value);
    bool GetDropdownCombo() const { return FDropdownCombo; }
    void SetDropdownCombo(bool value);
    TPopupMenu* GetDropdownMenu() const { return FDropdownMenu; }
    void SetDropdownMenu(TPopupMenu* value);
    int32_t GetGlyphSpacing() const { return FGlyphSpacing; }
    void SetGlyphSpacing(int32_t value);
    int32_t GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int32_t value);
    int32_t GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int32_t value);
    TCustomImageList* GetImages() const { return FImages; }
    void SetImages(TCustomImageList* value);
    TButtonLayout GetLayout() const { return FLayout; }
    void SetLayout(TButtonLayout value);
    TModalResult GetModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult value) { FModalResult = value; }
    bool GetRepeating() const { return FRepeating; }
    void SetRepeating(bool value) { FRepeating = value; }
    int32_t GetRepeatDelay() const { return FRepeatDelay; }
    void SetRepeatDelay(int32_t value) { FRepeatDelay = value; }
    int32_t GetRepeatInterval() const { return FRepeatInterval; }
    void SetRepeatInterval(int32_t value) { FRepeatInterval = value; }
    bool GetMenuVisible() const { return FMenuVisible; }
    // Right-to-left reading and mirrored justification follow the parent's
    // mode while ParentBiDiMode is set; a mode of the button's own clears it.
    bool GetParentBiDiMode() const { return FParentBiDiMode; }
    void SetParentBiDiMode(bool value);
    void SetBiDiMode(TBiDiMode value);
    bool IsBiDiModeStored() const { return !FParentBiDiMode; }
    void SetParent(TWinControl* value) override;

    virtual bool DoDropDown();
    // Answers whether a drop-down menu is set.
    virtual bool GetButtonInfo(TppWKVItemInfo& info);
    virtual bool PointInButton(const TPoint& point);

    void Click() override;
    int32_t CalcHeight(TCanvas& canvas) override;
    int32_t DoDrawText(TCanvas& canvas, TRect& rect, uint32_t flags) override;
    TRect GetFocusRect(const TRect& rect) override;
    TRect GetTextMargins() override;

    std::function<void(TObject* sender, bool& allowDropDown)> OnDropDown;

protected:
    void Dispatch(TMessage& message) override;
    // Enter clicks a focused button (no Shift, Ctrl or Alt held).
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    // Back inside the button, a paused auto-repeat goes on.
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void Notification(TComponent* component, TOperation operation) override;
    // A stored check mark is taken once the group is known: a button of no
    // group is unchecked, a checked one unchecks the rest of its group.
    void Loaded() override;

private:
    bool SplitWithMenu() const { return FDropdownCombo && FDropdownMenu; }
    TRect ButtonRect() const { return GetMargins()->Inset(GetClientRect()); }
    void ShowDropdownMenu();
    // The press that closed the menu on this button must not open it
    // again: presses and double clicks on the button still waiting are
    // dropped, the other input goes on in its order.
    void DropPressesOnButton();
    void UpdateGroup();
    void RepeatTick();
    void SuppressPendingClick();
    void StopRepeat();
    void Resized();
    void AdoptParentBiDiMode();

    bool FAllowAllUnchecked = false;
    int32_t FBorderSize = 4;
    TButtonStyle FButtonStyle = bsNormal;
    bool FChecked = false;
    bool FDropdownCombo = false;
    TPopupMenu* FDropdownMenu = nullptr;
    int32_t FGlyphSpacing = 4;
    int32_t FGroupIndex = 0;
    int32_t FImageIndex = -1;
    TCustomImageList* FImages = nullptr;
    bool FInClick = false;
    bool FMenuVisible = false;
    TButtonLayout FLayout = blGlyphLeft;
    TModalResult FModalResult = 0;
    bool FRepeating = false;
    int32_t FRepeatDelay = 400;
    int32_t FRepeatInterval = 100;
    std::unique_ptr<TTimer> FRepeatTimer;
    bool FParentBiDiMode = true;
};

class TppWKVButton : public TppWKVCustomButton {
    VELMIRA_CLASS(TppWKVButton, TppWKVCustomButton)

public:
    using TppWKVCustomButton::TppWKVCustomButton;
};
