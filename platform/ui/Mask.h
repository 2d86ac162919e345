#pragma once
// TMaskEdit: an edit whose text follows an edit mask (platform/rtl/EditMask.h).
// The box shows the mask's edit text: literals in place and the blank
// character in the empty places. Typed characters go into the input places
// the mask accepts them in (others are refused), Delete and Backspace empty
// places and leave the literals, and leaving the box checks that every
// required place of a changed box is filled (EDBEditError, the focus kept
// on the box). Text is
// the stored value (literals kept or left out as the mask says); EditText is
// what the box shows. Without a mask it is a plain edit.

#include "platform/rtl/EditMask.h"
#include "platform/ui/StdCtrls.h"

class TCustomMaskEdit : public TCustomEdit {
    VELMIRA_CLASS(TCustomMaskEdit, TCustomEdit)

public:
    explicit TCustomMaskEdit(TComponent* owner);

    const QString& GetEditMask() const { return FMask.GetEditMask(); }
    // Keeps the stored value, shown through the new mask.
    void SetEditMask(const QString& value);
    bool IsMasked() const { return FMask.IsMasked(); }
    QString GetText() const override;
    void SetText(const QString& value) override;
    using TCustomEdit::GetEditText;
    // Shows the edit text as it is (the mask's shape is the caller's care).
    void SetEditText(const QString& value);
    // After a change by the user: raises EDBEditError, with the caret on
    // the place, when a required place is empty (an empty box passes).
    virtual void ValidateEdit();

protected:
    const TEditMask& Mask() const { return FMask; }
    void DoEnter() override;
    void DoExit() override;
    // A click into an empty box starts at its first place, wherever it fell:
    // typing then fills the box from its start.
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void InsertChar(QChar ch) override;
    void DeleteChars(bool backward) override;
    void PasteText(const QString& text) override;

private:
    TEditMask FMask{QString()};
};

class TMaskEdit : public TCustomMaskEdit {
    VELMIRA_CLASS(TMaskEdit, TCustomMaskEdit)

public:
    using TCustomMaskEdit::TCustomMaskEdit;
};
