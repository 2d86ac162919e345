#pragma once
// Edit items: a toolbar or menu item that shows a text in a box and lets
// the user type a new one in place. The item holds the text; only while
// the user edits does a real single-line edit lie over the box, in a small
// loop of its own: Enter accepts and closes the menu, Tab accepts and moves
// on, Escape cancels, Alt (but Alt with keypad digits) or a click elsewhere
// ends it.

#include "platform/ui/StdCtrls.h"
#include "report/toolbar/ppWKDItem.h"

VELMIRA_ENUM(TppWKEditItemOption, uint8_t, wkoUseEditWhenVertical)
using TppWKEditItemOptions = TSet<TppWKEditItemOption, 8>;

class TppWKEditItem;
class TppWKEditItemViewer;

// Asked before a typed text is taken: the handler may change it or refuse it.
using TppWKAcceptTextEvent = std::function<void(TObject* sender, QString& newText, bool& accept)>;
// The in-place edit has begun: its edit control exists and is about to show.
using TppWKBeginEditEvent =
    std::function<void(TppWKEditItem* sender, TppWKEditItemViewer* viewer, TCustomEdit* editControl)>;

// Why a text changed: set by code, from an action, typed by the user.
constexpr int32_t ppWKTextByCode = 0, ppWKTextByAction = 1, ppWKTextTyped = 2;

class TppWKEditItem : public TppWKCustomItem {
    VELMIRA_CLASS(TppWKEditItem, TppWKCustomItem)

public:
    explicit TppWKEditItem(TComponent* owner);

    TEditCharCase GetCharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase value);
    const QString& GetEditCaption() const { return FEditCaption; }
    void SetEditCaption(const QString& value);
    const TppWKEditItemOptions& GetEditOptions() const { return FEditOptions; }
    void SetEditOptions(const TppWKEditItemOptions& value);
    int32_t GetEditWidth() const { return FEditWidth; }
    void SetEditWidth(int32_t value);
    // Leaving the box by a click elsewhere also accepts the text.
    bool GetExtendedAccept() const { return FExtendedAccept; }
    void SetExtendedAccept(bool value) { FExtendedAccept = value; }
    int32_t GetMaxLength() const { return FMaxLength; }
    void SetMaxLength(int32_t value);
    const QString& GetText() const { return FText; }
    void SetText(const QString& value) { SetTextEx(value, ppWKTextByCode); }
    void SetTextEx(QString value, int32_t reason);
    void Clear() { SetText(QString()); }

    std::unique_ptr<TppWKItemViewer> CreateItemViewer(TppWKView* view, int32_t groupLevel) override;
    bool ViewerNeedsRecreate(TppWKItemViewer* viewer) override;

    // OnAcceptText's answer (a raising handler refuses, the error passes on).
    virtual bool ConfirmText(QString& newText);
    virtual void EditBegun(TppWKEditItemViewer* viewer);
    virtual void AdjustNewText(const QString& oldText, QString& newText, int32_t reason);
    virtual void TextWasChanged(int32_t reason);

    TppWKAcceptTextEvent OnAcceptText;
    TppWKBeginEditEvent OnBeginEdit;

protected:
    // The viewer a view gets when it shows the box.
    virtual std::unique_ptr<TppWKItemViewer> CreateEditViewer(TppWKView* view, int32_t groupLevel);
    // The viewer of a vertical view without wkoUseEditWhenVertical: a button.
    virtual std::unique_ptr<TppWKItemViewer> CreateButtonViewer(TppWKView* view, int32_t groupLevel);

private:
    bool ShowsBoxIn(const TppWKView* view) const;

    TEditCharCase FCharCase = ecNormal;
    QString FEditCaption;
    TppWKEditItemOptions FEditOptions;
    int32_t FEditWidth = 64;
    bool FExtendedAccept = false;
    int32_t FMaxLength = 0;
    QString FText;
};

class TppWKEditItemViewer : public TppWKItemViewer {
    VELMIRA_CLASS(TppWKEditItemViewer, TppWKItemViewer)

public:
    using TppWKItemViewer::TppWKItemViewer;

    TCustomEdit* GetEditControl() const { return FEditControl; }
    TppWKEditItem* EditItem() const { return static_cast<TppWKEditItem*>(GetItem()); }

    void MeasureItem(TCanvas& canvas, int32_t& width, int32_t& height) override;
    bool PerformExecute() override;
    QString DisplayCaption() override { return EditItem()->GetEditCaption(); }
    void CursorAt(const TPoint& point, TCursor& cursor) override;
    void PointerDown(TShiftState shift, int32_t x, int32_t y, bool& mouseDownOnMenu) override;
    void PointerUp(int32_t x, int32_t y, bool mouseWasDownOnMenu) override;
    void PaintItem(TCanvas& canvas, const TRect& clientAreaRect, bool isSelected, bool isPushed,
                   bool useDisabledShadow) override;
    bool SharesWidth() override { return false; }
    int32_t AccessibleRole() override;
    bool AccessibleValue(QString& value) override;

    virtual std::unique_ptr<TCustomEdit> CreateEditor();
    // The box in the view's client coordinates.
    virtual void GetBoxRect(TRect& rect);
    // Sees each message for the edit before the viewer and the edit do;
    // true swallows it.
    virtual bool FilterEditMessage(TMsg& msg);

protected:
    // Status flags of an in-place edit.
    static constexpr int32_t EditEditing = 1, EditMoveNext = 2, EditCloseMenu = 4;
    // Runs the in-place edit; answers whether the menu is to close.
    virtual bool EditInPlace();
    int32_t FEditControlStatus = 0;

private:
    // Tab, Enter or Escape: answers whether the key was one of them.
    bool EditKey(uint16_t key);
    void Accept();
    void RunEditLoop();
    void ExecuteFromPointer(int32_t x, int32_t y);

    TCustomEdit* FEditControl = nullptr;
};
