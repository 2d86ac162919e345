#pragma once
// Menus: trees of menu items, popup menus that show them at a screen point
// in a modal menu loop, and the shortcut keys of items.

#include "platform/core/Classes.h"
#include "platform/ui/Messages.h"

#include <QString>

#include <functional>
#include <vector>

class TControl;
class TCustomImageList;

// A key with its shift state: the virtual key in the low byte, then
// scShift, scCtrl, scAlt.
using TShortCut = uint16_t;
constexpr TShortCut scNone = 0, scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;

TShortCut ShortCut(uint16_t key, const TShiftState& shift);
void ShortCutToKey(TShortCut shortCut, uint16_t& key, TShiftState& shift);
// "Ctrl+S", "Shift+F5", "Alt+Del"; empty for scNone or a key without a name.
QString ShortCutToText(TShortCut shortCut);
// The reverse, ignoring case; scNone for a text that names no shortcut.
TShortCut TextToShortCut(const QString& text);

class TMenuItem : public TComponent {
    VELMIRA_CLASS(TMenuItem, TComponent)

public:
    explicit TMenuItem(TComponent* owner);
    // Frees its sub-items and leaves its parent.
    ~TMenuItem() override;

    // "&" marks the accelerator; "-" makes the item a separator line.
    const QString& GetCaption() const { return FCaption; }
    void SetCaption(const QString& value) { FCaption = value; }
    bool IsLine() const { return FCaption == QStringLiteral("-"); }
    bool GetChecked() const { return FChecked; }
    // Checking a radio item unchecks the radio items of its group.
    void SetChecked(bool value);
    bool GetRadioItem() const { return FRadioItem; }
    void SetRadioItem(bool value) { FRadioItem = value; }
    uint8_t GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(uint8_t value) { FGroupIndex = value; }
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool value) { FEnabled = value; }
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool value) { FVisible = value; }
    // Shown in bold.
    bool GetDefault() const { return FDefault; }
    void SetDefault(bool value) { FDefault = value; }
    TShortCut GetShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut value) { FShortCut = value; }
    // An image of the menu's image list, -1 for none.
    int32_t GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int32_t value) { FImageIndex = value; }
    const QString& GetHint() const { return FHint; }
    void SetHint(const QString& value) { FHint = value; }

    // Sub-items.
    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
    // EListError outside the list.
    TMenuItem* GetItem(int32_t index) const;
    TMenuItem* GetParent() const { return FParent; }
    int32_t IndexOf(const TMenuItem* item) const;
    // Takes the item from its previous parent. EInvalidOperation for an item
    // that would contain itself, EListError for an index outside 0..Count.
    void Add(TMenuItem* item) { Insert(GetCount(), item); }
    void Insert(int32_t index, TMenuItem* item);
    // Takes the item out without freeing it.
    void Remove(TMenuItem* item);
    // Frees the sub-item at the index (EListError outside the list).
    void Delete(int32_t index);
    void Clear();
    // The enabled, visible item at any depth with this shortcut, or null.
    TMenuItem* FindShortCut(TShortCut shortCut);

    // Runs OnClick when the item is enabled.
    virtual void Click();

    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;

    std::function<void(TObject*)> OnClick;

private:
    QString FCaption;
    bool FChecked = false;
    bool FRadioItem = false;
    uint8_t FGroupIndex = 0;
    bool FEnabled = true;
    bool FVisible = true;
    bool FDefault = false;
    TShortCut FShortCut = scNone;
    int32_t FImageIndex = -1;
    QString FHint;
    TMenuItem* FParent = nullptr;
    std::vector<TMenuItem*> FItems;
};

VELMIRA_ENUM(TPopupAlignment, uint8_t, paLeft, paRight, paCenter)
VELMIRA_ENUM(TTrackButton, uint8_t, tbRightButton, tbLeftButton)

// A menu that opens at a point: Popup runs OnPopup, shows the items (with
// their images, check and radio marks, shortcut texts and sub-menus; a
// sub-menu's item is clicked as it opens) in a modal loop, and clicks the
// item chosen once the loop has ended.
class TPopupMenu : public TComponent {
    VELMIRA_CLASS(TPopupMenu, TComponent)

public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;

    // The root item; its sub-items are the menu.
    TMenuItem* GetItems() const { return FItems; }
    TCustomImageList* GetImages() const { return FImages; }
    void SetImages(TCustomImageList* value);
    // Controls open the menu on a right click when it is set (default).
    bool GetAutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool value) { FAutoPopup = value; }
    // The menu's left edge, right edge or centre goes to the point.
    TPopupAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TPopupAlignment value) { FAlignment = value; }
    // The button whose press and release choose in the open menu (the left
    // one always does).
    TTrackButton GetTrackButton() const { return FTrackButton; }
    void SetTrackButton(TTrackButton value) { FTrackButton = value; }
    // The control the menu was last opened for.
    TControl* GetPopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TControl* value);
    // Where the menu was last opened (screen).
    TPoint GetPopupPoint() const { return FPopupPoint; }

    virtual void Popup(int32_t x, int32_t y);
    // Clicks the item whose shortcut the key message (WM_KEYDOWN,
    // CN_KEYDOWN ...) is; true when there was one.
    virtual bool IsShortCut(const TMessage& message);

    std::function<void(TObject*)> OnPopup;

protected:
    virtual void DoPopup();
    void SetPopupPoint(const TPoint& value) { FPopupPoint = value; }
    void Notification(TComponent* component, TOperation operation) override;

private:
    TMenuItem* FItems;
    TCustomImageList* FImages = nullptr;
    bool FAutoPopup = true;
    TPopupAlignment FAlignment = paLeft;
    TTrackButton FTrackButton = tbRightButton;
    TControl* FPopupComponent = nullptr;
    TPoint FPopupPoint;
};
