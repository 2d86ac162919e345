#pragma once
// The standard controls.
//
// TButton is the push button: a click sets its form's ModalResult (to the
// button's, also 0) and runs OnClick. The Default button clicks on Enter
// and the Cancel button on Escape when the focused control does not use
// the key; the button drawn as default follows the focus among buttons and
// falls back to the Default one. Space and the caption's accelerator click
// it too. It draws the classic face: raised, sunken while pressed, a dark
// frame when it is the drawn default, a dotted focus rectangle.

#include "platform/ui/Controls.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/Forms.h"
#include "platform/ui/MemoRows.h"

#include <algorithm>
#include <memory>

// A dialog key that a push button takes: Enter while it is the active
// (focused or default) button, Escape when it is the cancel button, without
// Shift, Ctrl or Alt.
bool IsButtonDialogKey(const TMessage& message, bool active, bool cancel);

class TButton : public TCustomControl {
    VELMIRA_CLASS(TButton, TCustomControl)

public:
    // 75 x 25, tab stop.
    explicit TButton(TComponent* owner);

    bool GetDefault() const { return FDefault; }
    void SetDefault(bool value);
    bool GetCancel() const { return FCancel; }
    void SetCancel(bool value) { FCancel = value; }
    TModalResult GetModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult value) { FModalResult = value; }
    // Drawn (and answering Enter) as the default button now.
    bool GetActive() const { return FActive; }
    // Drawn pressed now (mouse or Space held on it).
    bool IsPressed() const { return FPressed; }

    void Click() override;

protected:
    void Dispatch(TMessage& message) override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyUp(uint16_t& key, TShiftState shift) override;

private:
    void SetPressed(bool value);

    bool FDefault = false;
    bool FCancel = false;
    bool FActive = false;
    TModalResult FModalResult = mrNone;
    bool FPressed = false;
    bool FSpaceDown = false;
};

// TLabel: a caption painted on its parent. It sizes itself to its text
// (AutoSize; with WordWrap only the height follows), aligns the text, fills
// its background unless Transparent, and its "&" accelerator focuses its
// FocusControl.
class TLabel : public TGraphicControl {
    VELMIRA_CLASS(TLabel, TGraphicControl)

public:
    explicit TLabel(TComponent* owner);

    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool value);
    bool GetShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool value);
    TWinControl* GetFocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* value);

protected:
    void Dispatch(TMessage& message) override;
    void Paint() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    uint32_t TextFormat() const;
    void AdjustBounds();

    TAlignment FAlignment = taLeftJustify;
    bool FAutoSize = true;
    bool FWordWrap = false;
    bool FTransparent = false;
    bool FShowAccelChar = true;
    TWinControl* FFocusControl = nullptr;
};

VELMIRA_ENUM(TEditCharCase, uint8_t, ecNormal, ecUpperCase, ecLowerCase)
// Where a text stands vertically in its box.
VELMIRA_ENUM(TTextLayout, uint8_t, tlTop, tlCenter, tlBottom)
// A control's border: bsNone or bsSingle of the form's border styles.
using TBorderStyle = TFormBorderStyle;

// TCustomEdit: a single-line text box drawn on its canvas with the classic
// sunken border. The text is edited with the keyboard (arrows, Home, End,
// Shift to select, Delete, Backspace, Ctrl+A/C/X/V) and the mouse; a
// selection shows highlighted and the caret as a line while focused. Typed
// text obeys ReadOnly, MaxLength and CharCase; PasswordChar hides what is
// shown. OnChange fires for every change of the text.
class TCustomEdit : public TCustomControl {
    VELMIRA_CLASS(TCustomEdit, TCustomControl)

public:
    // 121 x 21, tab stop, window colour.
    explicit TCustomEdit(TComponent* owner);

    // A new text puts the caret at the start and clears Modified.
    void SetText(const QString& value) override;
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    // In characters as a field counts them (Characters.h); 0: no limit.
    int32_t GetMaxLength() const { return FMaxLength; }
    void SetMaxLength(int32_t value);
    TEditCharCase GetCharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase value);
    QChar GetPasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(QChar value);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    bool GetAutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool value) { FAutoSelect = value; }
    // With AutoSize the box is as high as one line of its font with the
    // border around it, after every change of font (not while it is read
    // from a stream, whose stored height stands).
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    // With HideSelection the selection shows only while the box has the focus.
    bool GetHideSelection() const { return FHideSelection; }
    void SetHideSelection(bool value);
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    bool GetModified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }

    // The selection, from 0; the caret sits at its end.
    int32_t GetSelStart() const;
    void SetSelStart(int32_t value);
    int32_t GetSelLength() const;
    void SetSelLength(int32_t value);
    QString GetSelText() const;
    // Replaces the selection as typing would (ReadOnly aside).
    void SetSelText(const QString& value);
    void SelectAll();
    void ClearSelection() { SetSelText(QString()); }
    void Clear() { SetText(QString()); }
    void CopyToClipboard() const;
    void CutToClipboard();
    void PasteFromClipboard();

    std::function<void(TObject*)> OnChange;

protected:
    // What the box shows and edits; TCustomEdit's text is its edit text.
    QString GetEditText() const { return TControl::GetText(); }
    void SetEditText(const QString& value);
    // Places the caret at pos with the selection reaching back to anchor.
    void SetCaret(int32_t pos, int32_t anchor);
    int32_t GetCaret() const { return FCaret; }
    int32_t GetAnchor() const { return FAnchor; }
    virtual void Change();
    void Dispatch(TMessage& message) override;
    void Paint() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(QChar& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void DoEnter() override;
    // Typing: a character replaces the selection; Backspace and Delete
    // remove it or the character before or after the caret.
    virtual void InsertChar(QChar ch);
    virtual void DeleteChars(bool backward);
    virtual void PasteText(const QString& text);
    // The text position nearest a client point.
    virtual int32_t PosAt(int32_t x, int32_t y);
    // Scrolls so the caret shows.
    virtual void ScrollToCaret();
    // The client area inside the border.
    TRect BorderedArea() const;
    // The text as the box shows it (the password character for each).
    QString ShownText() const;

private:
    QString Converted(const QString& text) const;
    TRect TextArea() const;
    // Where each character boundary lies, from the text's left.
    std::vector<int32_t> CharEdges();
    int32_t TextLeft(int32_t textWidth);
    void AdjustHeight();

    bool FReadOnly = false;
    int32_t FMaxLength = 0;
    TEditCharCase FCharCase = ecNormal;
    QChar FPasswordChar;
    TAlignment FAlignment = taLeftJustify;
    bool FAutoSelect = true;
    bool FAutoSize = true;
    bool FHideSelection = true;
    TBorderStyle FBorderStyle = bsSingle;
    bool FModified = false;
    int32_t FCaret = 0;
    int32_t FAnchor = 0;
    int32_t FScroll = 0;
    // The text area set by EM_SETRECT; empty for the default.
    TRect FFormatRect;
};

class TEdit : public TCustomEdit {
    VELMIRA_CLASS(TEdit, TCustomEdit)

public:
    using TCustomEdit::TCustomEdit;
};

VELMIRA_ENUM(TCheckBoxState, uint8_t, cbUnchecked, cbChecked, cbGrayed)

// TButtonControl: a check mark or radio dot with its caption beside it (on
// the right, or on the left with Alignment taLeftJustify). A click, Space or
// the accelerator changes the state; every change of the state fires
// OnClick.
class TButtonControl : public TCustomControl {
    VELMIRA_CLASS(TButtonControl, TCustomControl)

public:
    explicit TButtonControl(TComponent* owner);

    bool GetChecked() const { return FState == cbChecked; }
    void SetChecked(bool value) { SetState(value ? cbChecked : cbUnchecked); }
    TCheckBoxState GetState() const { return FState; }
    virtual void SetState(TCheckBoxState value);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);

    // The user's action: the next state.
    void Click() override;

protected:
    virtual void Toggle() = 0;
    // The DFCS_BUTTONCHECK or DFCS_BUTTONRADIO look of the mark.
    virtual uint32_t MarkKind() const = 0;
    void Dispatch(TMessage& message) override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void KeyUp(uint16_t& key, TShiftState shift) override;

private:
    TCheckBoxState FState = cbUnchecked;
    TAlignment FAlignment = taRightJustify;
    bool FWordWrap = false;
};

class TCheckBox : public TButtonControl {
    VELMIRA_CLASS(TCheckBox, TButtonControl)

public:
    // 97 x 17, tab stop.
    explicit TCheckBox(TComponent* owner);

    bool GetAllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool value) { FAllowGrayed = value; }

protected:
    // Unchecked, checked, then grayed when allowed.
    void Toggle() override;
    uint32_t MarkKind() const override { return DFCS_BUTTONCHECK; }

private:
    bool FAllowGrayed = false;
};

// Checking a radio button unchecks the radio buttons beside it (same parent).
class TRadioButton : public TButtonControl {
    VELMIRA_CLASS(TRadioButton, TButtonControl)

public:
    // 113 x 17.
    explicit TRadioButton(TComponent* owner);

    void SetState(TCheckBoxState value) override;

protected:
    void Toggle() override { SetChecked(true); }
    uint32_t MarkKind() const override { return DFCS_BUTTONRADIO; }
};

// TGroupBox: an etched frame with a caption on its top edge, holding
// controls; its accelerator focuses the first of them.
class TGroupBox : public TCustomControl {
    VELMIRA_CLASS(TGroupBox, TCustomControl)

public:
    // 185 x 105.
    explicit TGroupBox(TComponent* owner);

protected:
    void AdjustClientRect(TRect& rect) override;
    void Dispatch(TMessage& message) override;
    void Paint() override;

private:
    int32_t CaptionHeight();
};

// TCustomListBox: a sunken list of strings, one selected (ItemIndex, -1
// for none), with a vertical scroll bar when the items outgrow the height.
// A click or the keys (arrows, Home, End, Page Up/Down, a first letter)
// select; the user's selection fires OnClick. The wheel and the scroll
// bar's arrows and track scroll (TopIndex).
class TCustomListBox : public TCustomControl {
    VELMIRA_CLASS(TCustomListBox, TCustomControl)

public:
    // 121 x 97, tab stop, window colour.
    explicit TCustomListBox(TComponent* owner);
    ~TCustomListBox() override;

    TStringList* GetItems() const { return FItems.get(); }
    int32_t GetItemIndex() const { return FItemIndex; }
    // An index outside the items selects nothing.
    void SetItemIndex(int32_t value);
    int32_t GetTopIndex() const { return FTopIndex; }
    void SetTopIndex(int32_t value);
    // The height of a row: the font's.
    virtual int32_t GetItemHeight();
    // The rows the list shows whole.
    int32_t VisibleRows();
    // The item at a client point, -1 for none.
    int32_t ItemAtPos(const TPoint& point);
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);

protected:
    // The user picked the item: select it and fire OnClick.
    virtual void SelectByUser(int32_t index);
    // Paints one row: its text, highlighted when selected.
    virtual void DrawItem(TCanvas& canvas, int32_t index, const TRect& row, bool selected);
    void Dispatch(TMessage& message) override;
    void Paint() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(QChar& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    bool DoMouseWheel(TShiftState shift, int32_t wheelDelta, const TPoint& mousePos) override;
    // The rows' area (inside the border, left of the scroll bar).
    TRect ItemsArea();
    bool HasScrollBar();
    // A press on the scroll bar: a row up or down, or a page.
    void ScrollBarClick(int32_t y);

private:
    void ItemsChanged();
    void MakeVisible(int32_t index);
    TRect ScrollBarArea();
    int32_t FindByFirstChar(QChar ch) const;

    std::unique_ptr<TStringList> FItems;
    int32_t FItemIndex = -1;
    int32_t FTopIndex = 0;
    TBorderStyle FBorderStyle = bsSingle;
};

class TListBox : public TCustomListBox {
    VELMIRA_CLASS(TListBox, TCustomListBox)

public:
    using TCustomListBox::TCustomListBox;
};

class TComboDropDown;

// csOwnerDrawFixed: OnDrawItem paints the chosen item in the box and every
// row of the list, each ItemHeight pixels high.
VELMIRA_ENUM(TComboBoxStyle, uint8_t, csDropDownList, csOwnerDrawFixed)
VELMIRA_ENUM(TOwnerDrawStateItem, uint8_t, odSelected, odDisabled, odFocused, odComboBoxEdit)
using TOwnerDrawState = TSet<TOwnerDrawStateItem, 8>;

// TComboBox: a drop-down list (the list style): the chosen item shows in a
// sunken box with the drop button. A click or Alt+Down or F4 drops the list
// down, where a click or Enter chooses and Escape or a click outside
// closes; Up, Down, Home, End and first letters choose in the closed box.
// The user's choice fires OnChange. Text is the chosen item.
class TComboBox : public TCustomControl {
    VELMIRA_CLASS(TComboBox, TCustomControl)

public:
    // 145 x 21, tab stop, window colour.
    explicit TComboBox(TComponent* owner);
    ~TComboBox() override;

    TStringList* GetItems() const { return FItems.get(); }
    int32_t GetItemIndex() const { return FItemIndex; }
    // An index outside the items chooses nothing.
    void SetItemIndex(int32_t value);
    QString GetText() const override;
    // Chooses the item with the text (none when absent).
    void SetText(const QString& value) override;
    int32_t GetDropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int32_t value) { FDropDownCount = std::max(1, value); }
    bool GetDroppedDown() const { return FDropped; }
    void SetDroppedDown(bool value);
    TComboBoxStyle GetStyle() const { return FStyle; }
    void SetStyle(TComboBoxStyle value);
    // The list's row height; the font's unless owner-drawn.
    int32_t GetItemHeight();
    void SetItemHeight(int32_t value);

    std::function<void(TObject*)> OnChange;
    std::function<void(TObject*)> OnDropDown;
    // Owner-drawn rows: the handler paints the rectangle on the canvas given
    // (the box's or the dropped list's), which comes with the brush and font
    // colour of the row's state.
    std::function<void(TWinControl*, TCanvas&, int32_t, const TRect&, TOwnerDrawState)> OnDrawItem;

protected:
    virtual void Change();
    void Dispatch(TMessage& message) override;
    void Paint() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(QChar& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
    friend class TComboDropDown;
    void ChooseByUser(int32_t index);
    // Closes the list; accept takes its selection.
    void CloseUp(bool accept);
    // One row in the box (odComboBoxEdit) or the list, on that control's canvas.
    void DrawRow(TCanvas& canvas, int32_t index, const TRect& row, TOwnerDrawState state);

    std::unique_ptr<TStringList> FItems;
    TComboBoxStyle FStyle = csDropDownList;
    int32_t FItemHeight = 16;
    int32_t FItemIndex = -1;
    int32_t FDropDownCount = 8;
    bool FDropped = false;
    TComboDropDown* FList = nullptr;
};

VELMIRA_ENUM(TScrollStyle, uint8_t, ssNone, ssHorizontal, ssVertical, ssBoth)

// TCustomMemo: a multi-line edit. Lines holds its text a line each (kept in
// step both ways); CR LF, CR and LF all break lines; Enter starts a line, Up, Down, Page Up and Page Down move
// between rows and Home and End go to a row's ends. With WordWrap the lines
// break at spaces to fit the width (then there is no horizontal scrolling)
// and are placed by Alignment.
// ScrollBars shows the bars, whose arrows and track scroll, as the wheel
// does; the view follows the caret.
class TCustomMemo : public TCustomEdit {
    VELMIRA_CLASS(TCustomMemo, TCustomEdit)

public:
    // 185 x 89, word wrap, no scroll bars, no auto select.
    explicit TCustomMemo(TComponent* owner);
    ~TCustomMemo() override;

    // Split from the text when asked, not at every change of it: a long
    // memo nobody reads a line of holds its text once and is not walked at
    // every keystroke. A text change empties the list a caller kept, so the
    // lines are read through GetLines() again after one.
    TStringList* GetLines() const;
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);
    TScrollStyle GetScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    bool GetWantReturns() const { return FWantReturns; }
    void SetWantReturns(bool value) { FWantReturns = value; }
    // The first row shown.
    int32_t GetTopRow() const { return FTopRow; }
    void SetTopRow(int32_t value);
    // The caret's row and column in Lines, from 0.
    TPoint GetCaretPos();

protected:
    using TRow = TMemoRow;
    void Change() override;
    void Dispatch(TMessage& message) override;
    void Paint() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(QChar& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    bool DoMouseWheel(TShiftState shift, int32_t wheelDelta, const TPoint& mousePos) override;
    void DeleteChars(bool backward) override;
    void PasteText(const QString& text) override;
    int32_t PosAt(int32_t x, int32_t y) override;
    void ScrollToCaret() override;

private:
    const std::vector<TRow>& Rows();
    int32_t RowOf(const std::vector<TRow>& rows, int32_t pos) const;
    int32_t LineHeight();
    int32_t VisibleRows();
    // Where the rows show: inside the border, beside the bars.
    TRect RowsArea();
    // The advances of a row's characters: a tab advances to the next stop,
    // every 8 average character widths from the row's left, as the
    // platform's edit control sets its stops.
    std::vector<int32_t> RowAdvances(const QString& text);
    // The text position in a row nearest x (from the row's left).
    int32_t NearestInRow(const TRow& row, int32_t x);
    int32_t RowWidth(const TRow& row, int32_t length);
    // Where a row starts from the area's left: Alignment places wrapped rows.
    int32_t RowIndent(const TRow& row);
    TRect VertBar();
    TRect HorzBar();
    bool HasVertBar() const { return FScrollBars == ssVertical || FScrollBars == ssBoth; }
    bool HasHorzBar() const { return !FWordWrap && (FScrollBars == ssHorizontal || FScrollBars == ssBoth); }
    int32_t WidestRow(const std::vector<TRow>& rows);
    void MoveRows(int32_t delta, bool extend);
    // Fills the lines from text with their handlers detached: the sync back
    // to the text has nothing to do, and a caller's handlers see only changes
    // made through Lines.
    void SetLinesQuietly(const QString& text) const;

    std::unique_ptr<TStringList> FLines;
    // The text changed since the lines were last split from it.
    mutable bool FLinesStale = false;
    bool FWordWrap = true;
    TScrollStyle FScrollBars = ssNone;
    bool FWantReturns = true;
    bool FSyncing = false;
    int32_t FTopRow = 0;
    int32_t FScrollX = 0;
    // The rows last laid out and what they were laid out for.
    struct TRowLayout {
        std::vector<TRow> Rows;
        QString Text;
        int32_t Width = 0;
        bool WordWrap = false;
        std::shared_ptr<const TFontInstance> Font;
    } FRowLayout;
};

class TMemo : public TCustomMemo {
    VELMIRA_CLASS(TMemo, TCustomMemo)

public:
    using TCustomMemo::TCustomMemo;
};
