#pragma once
// Data-aware controls: an edit, a memo and a label showing a field of the
// current record of their DataSource.
//
// The edit and the memo show the field's text; typing puts the dataset into
// edit mode (refused when the field cannot be modified), Escape drops the
// typed changes, and leaving the control (or the dataset posting) writes the
// text into the field. They take no typing while the dataset cannot be
// edited, nor while their own ReadOnly is set, which stays as the form set
// it whatever the dataset does.

#include "platform/data/DB.h"
#include "platform/ui/Mask.h"
#include "platform/ui/StdCtrls.h"

#include <memory>

// A number field takes its text as it shows it: the currency sign, spaces
// and well-placed thousands separators typed or pasted with the digits are
// left out before the field reads the text. A text that is no number so
// written (a letter, an exponent, a separator out of place) raises
// EConvertError saying how numbers are typed, and so does a float field's
// number with more significant digits than a double holds (15). Other
// fields' texts pass as they are.
QString FieldInputText(const TField* field, const QString& text);
// The most characters a text typed for the field may have, as the field
// counts them: a text field's Size; 0 (no limit) for other fields.
int32_t FieldTextLimit(const TField* field);
// Whether the character may be typed into the field: a number field takes
// digits, the minus sign, blanks, its separators (the decimal one with
// decimals) and the currency sign's characters; other fields take
// everything.
bool FieldAcceptsChar(const TField* field, QChar key);

// What the data-aware text controls share: the field data link and the
// moves between the control's text and the field. The control takes no
// more characters than a text field holds: its MaxLength is the field's
// Size, or its own when that is tighter, counted as the field counts them.
class TFieldTextBinding {
public:
    // displayText: the control shows the field's display text while it has
    // no focus (an edit); otherwise always the field's text (a memo, for
    // which the display text of a memo field is a grid's placeholder).
    TFieldTextBinding(TCustomEdit* control, bool displayText);
    TFieldTextBinding(const TFieldTextBinding&) = delete;
    TFieldTextBinding& operator=(const TFieldTextBinding&) = delete;

    TFieldDataLink& Link() { return *FLink; }
    TField* GetField() const { return FLink->GetField(); }
    // Before the user changes the text: true when the field may be edited
    // (the dataset is put into edit mode).
    bool BeginChange();
    // A key of the control: Escape while editing resets; a key that would
    // change a field that cannot be edited is swallowed (set to 0 / NUL).
    void FilterKey(uint16_t& key, TShiftState shift);
    void FilterChar(QChar& key);
    // The text changed: the link reports it when the record is updated.
    void Changed();
    // Escape: the field's value again.
    void Reset();
    // Leaving the control: writes a change into the field; on failure the
    // text is selected, the focus kept, and the error raised.
    void Exit();
    // Whether the control's last text came from the field.
    bool Showing() const { return FShowing; }
    // The control's own ReadOnly, kept in the link (so typing cannot edit
    // the dataset); the control is read-only when this is set or the field
    // cannot be modified.
    bool GetReadOnly() const { return FLink->GetReadOnly(); }
    void SetReadOnly(bool value);

    // Runs before the field's text is shown, with the field (null when none):
    // lets the control take on more of the field than its text.
    std::function<void(TField* field)> OnShowField;

private:
    void DataChange();
    void EditingChange();
    void ShowMaxLengthOf(const TField* field);

    TCustomEdit* FControl;
    std::unique_ptr<TFieldDataLink> FLink;
    // The MaxLength the form gave the control, and the one it has now.
    int32_t FOwnMaxLength = 0;
    int32_t FShownMaxLength = 0;
    bool FDisplayText;
    bool FShowing = false;
    bool FLeaving = false;
};

// TDBEdit types through its field's EditMask when the field has one, and
// follows the field's changes of it; when the field has none (or drops its
// mask) the edit's own mask applies.
class TDBEdit : public TCustomMaskEdit {
    VELMIRA_CLASS(TDBEdit, TCustomMaskEdit)

public:
    explicit TDBEdit(TComponent* owner);

    bool GetReadOnly() const { return FBinding.GetReadOnly(); }
    void SetReadOnly(bool value) { FBinding.SetReadOnly(value); }

    TDataSource* GetDataSource() const { return FBinding.Link().GetDataSource(); }
    void SetDataSource(TDataSource* value) { FBinding.Link().SetDataSource(value); }
    const QString& GetDataField() const { return FBinding.Link().GetFieldName(); }
    void SetDataField(const QString& value) { FBinding.Link().SetFieldName(value); }
    TField* GetField() const { return FBinding.GetField(); }

protected:
    void Change() override;
    void DoExit() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(QChar& key) override;

private:
    void ShowMaskOf(TField* field);

    mutable TFieldTextBinding FBinding{this, true};
    // The edit's own mask while the field's is shown.
    QString FOwnMask;
    bool FShowingFieldMask = false;
};

class TDBMemo : public TCustomMemo {
    VELMIRA_CLASS(TDBMemo, TCustomMemo)

public:
    explicit TDBMemo(TComponent* owner);

    bool GetReadOnly() const { return FBinding.GetReadOnly(); }
    void SetReadOnly(bool value) { FBinding.SetReadOnly(value); }

    TDataSource* GetDataSource() const { return FBinding.Link().GetDataSource(); }
    void SetDataSource(TDataSource* value) { FBinding.Link().SetDataSource(value); }
    const QString& GetDataField() const { return FBinding.Link().GetFieldName(); }
    void SetDataField(const QString& value) { FBinding.Link().SetFieldName(value); }
    TField* GetField() const { return FBinding.GetField(); }

protected:
    void Change() override;
    void DoExit() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(QChar& key) override;

private:
    mutable TFieldTextBinding FBinding{this, false};
};

// TDBText: a label showing the field's display text.
class TDBText : public TLabel {
    VELMIRA_CLASS(TDBText, TLabel)

public:
    // Not auto-sized.
    explicit TDBText(TComponent* owner);

    TDataSource* GetDataSource() const { return FLink->GetDataSource(); }
    void SetDataSource(TDataSource* value) { FLink->SetDataSource(value); }
    const QString& GetDataField() const { return FLink->GetFieldName(); }
    void SetDataField(const QString& value) { FLink->SetFieldName(value); }
    TField* GetField() const { return FLink->GetField(); }

private:
    std::unique_ptr<TFieldDataLink> FLink;
};
