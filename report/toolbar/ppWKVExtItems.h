#pragma once
// Edit items painted by the current theme, with alignment, a password
// character, read-only mode, font settings for the label and the typed
// text, an optional image inside the box, and a change event for every
// keystroke.

#include "report/toolbar/ppWKDExtItems.h"
#include "report/toolbar/ppWKV.h"

class TppWKVEdit : public TEdit {
    VELMIRA_CLASS(TppWKVEdit, TEdit)

public:
    using TEdit::TEdit;
};

// Each change of the text while the user types, and each change by code.
using TppWKVEditChange = std::function<void(TObject* sender, const QString& text)>;

class TppWKVEditItem : public TppWKEditItem {
    VELMIRA_CLASS(TppWKVEditItem, TppWKEditItem)

public:
    explicit TppWKVEditItem(TComponent* owner);

    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    TFontSettings* GetEditorFontSettings() { return &FEditorFontSettings; }
    void SetEditorFontSettings(TFontSettings* value) { FEditorFontSettings.Assign(value); }
    TFontSettings* GetFontSettings() { return &FFontSettings; }
    void SetFontSettings(TFontSettings* value) { FFontSettings.Assign(value); }
    QChar GetPasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(QChar value);
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    bool GetShowImage() const { return FShowImage; }
    void SetShowImage(bool value);

    // Placed as any item's popup: the menu sound would be silenced for a
    // popup holding a control, but no themed popup window is of that kind.
    std::unique_ptr<TppWKPopupWindow> CreatePopupWindow(TppWKView* parentView, bool customizing) override;
    void EditBegun(TppWKEditItemViewer* viewer) override;
    void TextWasChanged(int32_t reason) override;
    // A completion of a typed text: the text grows by what is to be
    // offered (selected in the edit). None here.
    virtual bool CompleteText(QString& text);
    virtual void FireChange(const QString& text);
    virtual void EditControlChanged(TCustomEdit* editControl);

    // Runs the in-place edit of the item's box in that view, as executing it
    // there would, without a menu loop around it; answers whether the text
    // changed. False without a view, or when the view shows the item as no
    // themed box; EWKItemError when the view holds no viewer of the item.
    bool StartEditing(TppWKView* view);

    TppWKVEditChange OnChange;

protected:
    std::unique_ptr<TppWKItemViewer> CreateEditViewer(TppWKView* view, int32_t groupLevel) override;
    std::unique_ptr<TppWKItemViewer> CreateButtonViewer(TppWKView* view, int32_t groupLevel) override;

private:
    friend class TppWKVEditItemViewer;

    TAlignment FAlignment = taLeftJustify;
    // Character keys held down in the edit: only typing is completed.
    int32_t FAutoCompleteCounter = 0;
    TFontSettings FEditorFontSettings;
    TFontSettings FFontSettings;
    bool FIsChanging = false;
    // The text last reported while the user typed.
    QString FLastEditChange;
    QChar FPasswordChar;
    bool FReadOnly = false;
    bool FShowImage = false;
};

class TppWKVEditItemViewer : public TppWKEditItemViewer {
    VELMIRA_CLASS(TppWKVEditItemViewer, TppWKEditItemViewer)

public:
    using TppWKEditItemViewer::TppWKEditItemViewer;

    void MeasureItem(TCanvas& canvas, int32_t& width, int32_t& height) override;
    void PaintItem(TCanvas& canvas, const TRect& clientAreaRect, bool isSelected, bool isPushed,
                   bool useDisabledShadow) override;
    bool UsesToolbarSize() override;
    bool IsToolbarStyle() override;
    std::unique_ptr<TCustomEdit> CreateEditor() override;
    void GetBoxRect(TRect& rect) override;
    // Counts the character keys going down and up.
    bool FilterEditMessage(TMsg& msg) override;

    virtual int32_t LeftButtonWidth();
    virtual int32_t RightButtonWidth() { return 0; }
    virtual bool ShowImage() { return ThemedItem()->GetShowImage(); }

protected:
    // Reports the item's text once more when it differs from the last text
    // reported while typing: a cancelled edit reports the text it restored.
    bool EditInPlace() override;

private:
    friend class TppWKVEditItem;

    TppWKVEditItem* ThemedItem() const { return static_cast<TppWKVEditItem*>(GetItem()); }
    // The label's width with its margins (0 without a label).
    int32_t LabelWidth(TCanvas& canvas);
    // The framed box in the view's coordinates.
    TRect FrameRect(const TRect& bounds, TCanvas& canvas);
};
