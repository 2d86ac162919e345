/*
 * Puts an edit mask between the user's editing and the plain edit control. Typing, deleting and
 * pasting change a copy of the edit text through FMask and then hand the result to TCustomEdit,
 * while GetText and SetText convert between the stored value and the shown text. Changes by the
 * user set the modified flag, which ValidateEdit consults when the box is left. Without a mask
 * these paths fall through to the base class.
 */
#include "platform/ui/Mask.h"

#include <algorithm>

TCustomMaskEdit::TCustomMaskEdit(TComponent* owner) : TCustomEdit(owner) {}

void TCustomMaskEdit::SetEditMask(const QString& value)
{
    // Read before FMask changes: the shown text can be reduced to its stored value only by the
    // mask that formatted it.
    const QString stored = GetText();
    FMask = TEditMask(value);
    SetText(stored);
}

QString TCustomMaskEdit::GetText() const
{
    return IsMasked() ? FMask.StoredText(GetEditText()) : GetEditText();
}

void TCustomMaskEdit::SetText(const QString& value)
{
    TCustomEdit::SetText(IsMasked() ? FMask.FormatText(value, FMask.GetBlank()) : value);
}

void TCustomMaskEdit::SetEditText(const QString& value)
{
    TCustomEdit::SetEditText(value);
    SetCaret(GetCaret(), GetAnchor());
}

void TCustomMaskEdit::ValidateEdit()
{
    if (!IsMasked() || !GetModified())
        return;
    // A box showing only its literals and blanks holds nothing to check.
    const QString text = GetEditText() == FMask.EmptyText() ? QString() : GetEditText();
    int cursor = GetCaret();
    try {
        FMask.Validate(text, cursor);
    } catch (...) {
        // The exception ends the leaving of the box, so the focus returns to it before the caret
        // goes to the position Validate left in cursor.
        if (CanFocus() && !Focused())
            SetFocus();
        SetCaret(cursor, cursor);
        throw;
    }
}

void TCustomMaskEdit::DoEnter()
{
    TCustomEdit::DoEnter();
    // Without a selection the caret starts on the first place to type in.
    if (IsMasked() && GetSelLength() == 0) {
        // NextInputPos can give a negative result, which is taken as position 0.
        const int first = FMask.NextInputPos(0);
        SetCaret(std::max(first, 0), std::max(first, 0));
    }
}

void TCustomMaskEdit::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TCustomEdit::MouseDown(button, shift, x, y);
    if (button != mbLeft || !IsMasked() || GetSelLength() != 0 || GetEditText() != FMask.EmptyText())
        return;
    const int first = std::max(FMask.NextInputPos(0), 0);
    SetCaret(first, first);
}

void TCustomMaskEdit::DoExit()
{
    // Runs first, so a failed check throws before the inherited exit handling.
    ValidateEdit();
    TCustomEdit::DoExit();
}

void TCustomMaskEdit::InsertChar(QChar ch)
{
    if (!IsMasked()) {
        TCustomEdit::InsertChar(ch);
        return;
    }
    if (GetReadOnly())
        return;
    int cursor = GetSelStart();
    QString typed = GetEditText();
    // The selection is emptied in a copy. If the mask then refuses the character, the copy is
    // dropped and the box keeps its text and its selection.
    FMask.DeleteRange(typed, cursor, GetSelLength());
    if (!FMask.InputChar(typed, cursor, ch))
        return;
    SetModified(true);
    TCustomEdit::SetEditText(typed);
    SetCaret(cursor, cursor);
}

void TCustomMaskEdit::DeleteChars(bool backward)
{
    if (!IsMasked()) {
        TCustomEdit::DeleteChars(backward);
        return;
    }
    if (GetReadOnly())
        return;
    int start = GetSelStart();
    int count = GetSelLength();
    int caret = start;
    if (count == 0) {
        // Backspace empties the place before the caret and steps onto it;
        // Delete empties the place at the caret and keeps it there.
        const int place = backward ? (GetCaret() > 0 ? FMask.PrevInputPos(GetCaret() - 1) : -1)
                                   : FMask.NextInputPos(GetCaret());
        // No place in that direction, as with Backspace at position 0: text and modified flag stay
        // as they are.
        if (place < 0)
            return;
        start = place;
        count = 1;
        // With the caret at 3 and a place at 2, Backspace empties 2 and leaves the caret at 2.
        caret = backward ? place : GetCaret();
    }
    QString text = GetEditText();
    FMask.DeleteRange(text, start, count);
    SetModified(true);
    TCustomEdit::SetEditText(text);
    SetCaret(caret, caret);
}

void TCustomMaskEdit::PasteText(const QString& text)
{
    if (!IsMasked()) {
        TCustomEdit::PasteText(text);
        return;
    }
    // Characters go in one by one as if typed: the mask skips those it refuses and the rest still
    // follow.
    for (QChar ch : text)
        InsertChar(ch);
}

VELMIRA_CLASS_INFO(TCustomMaskEdit, table)
{
    table.Property("EditMask", &TCustomMaskEdit::GetEditMask, &TCustomMaskEdit::SetEditMask);
}

VELMIRA_CLASS_INFO(TMaskEdit, table) {}
