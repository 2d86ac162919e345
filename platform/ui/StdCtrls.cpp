/*
 * Implements the plain controls of a form: buttons, labels, text boxes of one or many lines, check
 * boxes, radio buttons, group boxes, list boxes and combo boxes. Messages arrive in Dispatch, keys
 * and mouse in their own handlers; these change the control's state and ask for a repaint, and
 * Paint draws from that state. Text boxes keep a caret and an anchor as indexes into the text, and
 * typing, deleting and pasting all end in SetSelText. A memo lays the same text out in rows, and a
 * combo box fills, shows and closes a list box of its own.
 */
#include "platform/ui/StdCtrls.h"

#include "platform/graphics/FontEngine.h"
#include "platform/graphics/TextDraw.h"
#include "platform/rtl/Characters.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScopeGuard>

#include <algorithm>
#include <cstdlib>
#include <numeric>

VELMIRA_CLASS_INFO(TButton, table)
{
    table.Property("Caption", &TButton::GetCaption, &TButton::SetCaption);
    table.Property("Cancel", &TButton::GetCancel, &TButton::SetCancel).Default(false);
    table.Property("Default", &TButton::GetDefault, &TButton::SetDefault).Default(false);
    table.Property("ModalResult", &TButton::GetModalResult, &TButton::SetModalResult).Default(mrNone);
}

TButton::TButton(TComponent* owner) : TCustomControl(owner)
{
    // A quick second click is a second click, not a double click.
    FControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csOpaque};
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
    SetColor(clBtnFace);
}

void TButton::SetDefault(bool value)
{
    // On a form FActive is not set here: the form is sent CM_FOCUSCHANGED with its active control,
    // and the handler of that message in Dispatch works out which button is active. Without a form
    // there is no focus to weigh, so the flag itself decides.
    FDefault = value;
    if (TForm* form = GetParentForm(this))
        form->Perform(CM_FOCUSCHANGED, 0, PointerToParam(form->GetActiveControl()));
    else
        FActive = value;
}

void TButton::Click()
{
    // The form gets its result before the inherited Click, so whatever that call runs finds the
    // result in place and can still change it.
    if (TForm* form = GetParentForm(this))
        form->SetModalResult(FModalResult);
    TCustomControl::Click();
}

void TButton::SetPressed(bool value)
{
    // MouseMove calls this for each movement while the button is held; the test keeps the face
    // from being painted again when its look stays the same.
    if (value == FPressed)
        return;
    FPressed = value;
    Invalidate();
}

namespace {

// Takes the focus for a press of the left button. The control the focus
// leaves may keep it, refusing a text it cannot write: the press is then no
// click, or the button would act on a record that lacks the refused text.
bool FocusForPress(TWinControl* control)
{
    // A control that cannot take the focus takes none from another control, so there is nothing to
    // be refused and the press stands.
    if (!control->CanFocus())
        return true;
    control->SetFocus();
    const TForm* form = GetParentForm(control);
    // SetFocus reports nothing back; the form's active control afterwards tells whether the focus
    // really arrived. Without a form there is no such check and the press goes on.
    if (!form || form->GetActiveControl() == control)
        return true;
    // Taking csClicked out of the state withdraws the click that the press had begun, so a caller
    // may ignore the result and still get no click, as TButtonControl does.
    control->SetControlState(control->GetControlState() - TControlState{csClicked});
    return false;
}

} // namespace

bool IsButtonDialogKey(const TMessage& message, bool active, bool cancel)
{
    // The product of the two sets is what they share, so the key is plain when none of Shift, Ctrl
    // and Alt is down. Enter then answers for the active button and Escape for the cancel button;
    // Ctrl+Enter answers for neither.
    const bool plain = (KeyDataToShiftState(message.LParam) * TShiftState{ssShift, ssCtrl, ssAlt}).Empty();
    return plain && ((message.WParam == VK_RETURN && active) || (message.WParam == VK_ESCAPE && cancel));
}

void TButton::Dispatch(TMessage& message)
{
    // A case that uses the message up sets Result to 1 where an answer is due and returns; a case
    // that merely reacts breaks out, so that the inherited handling still follows.
    switch (message.Msg) {
    case CM_DIALOGKEY: {
        // The button may be far from the focus when this key comes, so CanFocus is asked first:
        // one that could not be focused must not be clicked by the keyboard either.
        if (IsButtonDialogKey(message, FActive, FCancel) && CanFocus()) {
            Click();
            message.Result = 1;
            return;
        }
        break;
    }
    case CM_DIALOGCHAR:
        if (IsAccel(QChar(static_cast<char16_t>(message.WParam)), GetCaption()) && CanFocus()) {
            Click();
            message.Result = 1;
            return;
        }
        break;
    case CM_FOCUSCHANGED: {
        auto* focused = ParamToPointer<TWinControl>(message.LParam);
        // The focused button is active; a default button is active as long as the focus is on
        // something that is no button. With OK as default and the focus in a text box, OK is
        // active; once the focus goes to Cancel, Cancel is active and OK is not. A null pointer
        // counts as no button, so the default button stays active.
        const bool active = focused == this || (!dynamic_cast<TButton*>(focused) && FDefault);
        if (active != FActive) {
            FActive = active;
            Invalidate();
        }
        return;
    }
    case WM_GETDLGCODE:
        message.Result = DLGC_BUTTON | (FActive ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        return;
    case WM_SETFOCUS:
        Invalidate();
        break;
    case WM_KILLFOCUS:
        // Forgets a Space still held down: its release after the focus has gone must not count as
        // a click.
        FSpaceDown = false;
        SetPressed(false);
        Invalidate();
        break;
    case CM_CANCELMODE:
    case WM_CAPTURECHANGED:
        SetPressed(false);
        break;
    default:
        break;
    }
    TCustomControl::Dispatch(message);
}

void TButton::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    // The face goes down only when the focus could be taken, so a press refused by the control
    // losing the focus does not look like a click under way.
    if (button == mbLeft && FocusForPress(this))
        SetPressed(true);
    TCustomControl::MouseDown(button, shift, x, y);
}

void TButton::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    // Dragging off the button raises the face and dragging back lowers it again, which shows
    // whether a release at this place would be on the button.
    if (GetControlState().Contains(csLButtonDown))
        SetPressed(GetClientRect().Contains(x, y));
    TCustomControl::MouseMove(shift, x, y);
}

void TButton::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (button == mbLeft)
        SetPressed(false);
    TCustomControl::MouseUp(button, shift, x, y);
}

void TButton::KeyDown(uint16_t& key, TShiftState shift)
{
    // The key is passed by reference, so the inherited call can change it; the test below goes by
    // the changed value. The other key handlers here rely on the same order.
    TCustomControl::KeyDown(key, shift);
    if (key == VK_SPACE) {
        FSpaceDown = true;
        SetPressed(true);
    }
}

void TButton::KeyUp(uint16_t& key, TShiftState shift)
{
    TCustomControl::KeyUp(key, shift);
    // The release counts only if Space went down on this button while it had the focus. The flag
    // and the face are reset before Click, since the click may run long or move the focus and must
    // not find the button still pressed.
    if (key == VK_SPACE && FSpaceDown) {
        FSpaceDown = false;
        SetPressed(false);
        Click();
    }
}

void TButton::Paint()
{
    TCanvas& canvas = *GetCanvas();
    TRect face = GetClientRect();
    // The active button has a frame of one pixel around it, and the face shrinks by that pixel so
    // that drawing it does not cover the frame.
    if (FActive) {
        canvas.GetBrush()->SetColor(clWindowFrame);
        canvas.FrameRect(face);
        InflateRect(face, -1, -1);
    }
    DrawFrameControl(canvas, face, DFC_BUTTON,
                     DFCS_BUTTONPUSH | (FPressed ? DFCS_PUSHED : 0) | (GetEnabled() ? 0 : DFCS_INACTIVE));
    canvas.SetFont(GetFont());
    canvas.GetBrush()->SetStyle(bsClear);
    TRect text = face;
    // The caption moves one pixel right and down with the pressed face, which makes the button
    // look pushed in.
    if (FPressed)
        OffsetRect(text, 1, 1);
    constexpr uint32_t format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (GetEnabled()) {
        DrawText(canvas, GetCaption(), text, format);
    } else {
        // The platform's etched look of a disabled caption.
        TRect light = text;
        OffsetRect(light, 1, 1);
        canvas.GetFont()->SetColor(clBtnHighlight);
        DrawText(canvas, GetCaption(), light, format);
        canvas.GetFont()->SetColor(clBtnShadow);
        DrawText(canvas, GetCaption(), text, format);
    }
    if (Focused()) {
        TRect focus = GetClientRect();
        InflateRect(focus, -4, -4);
        canvas.DrawFocusRect(focus);
    }
}

// ---------------------------------------------------------------------------
// TLabel

namespace {

// A disabled caption: the text etched into the face.
void DrawEtchedText(TCanvas& canvas, const QString& text, TRect rect, uint32_t format)
{
    // The light copy goes first, one pixel right and down, and the dark one over it, so the dark
    // letters stay whole and the light shows just at their edges.
    TRect light = rect;
    OffsetRect(light, 1, 1);
    canvas.GetFont()->SetColor(clBtnHighlight);
    DrawText(canvas, text, light, format);
    canvas.GetFont()->SetColor(clBtnShadow);
    DrawText(canvas, text, rect, format);
}

void DrawCaption(TControl& control, TCanvas& canvas, const QString& text, TRect rect, uint32_t format)
{
    // The font is put into the canvas anew for each caption, because the etched drawing changes
    // the colour of the canvas's font. The clear brush keeps the text from painting a box over the
    // background already drawn.
    canvas.SetFont(control.GetFont());
    canvas.GetBrush()->SetStyle(bsClear);
    if (control.GetEnabled())
        DrawText(canvas, text, rect, format);
    else
        DrawEtchedText(canvas, text, rect, format);
}

uint32_t AlignmentFormat(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify:
        return DT_RIGHT;
    case taCenter:
        return DT_CENTER;
    default:
        return DT_LEFT;
    }
}

} // namespace

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner)
{
    FControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csReplicatable};
    SetBounds(0, 0, 65, 13);
}

void TLabel::SetAlignment(TAlignment value)
{
    FAlignment = value;
    Invalidate();
}

void TLabel::SetAutoSize(bool value)
{
    // With the value false AdjustBounds returns at once, so the label keeps the size it last had.
    FAutoSize = value;
    AdjustBounds();
}

void TLabel::SetWordWrap(bool value)
{
    FWordWrap = value;
    AdjustBounds();
    Invalidate();
}

void TLabel::SetTransparent(bool value)
{
    FTransparent = value;
    Invalidate();
}

void TLabel::SetShowAccelChar(bool value)
{
    FShowAccelChar = value;
    AdjustBounds();
    Invalidate();
}

void TLabel::SetFocusControl(TWinControl* value)
{
    // The label holds a plain pointer to a control it does not own. The notice asked for below
    // tells it when that control goes away; the one for the former control is dropped first. Null
    // is a valid value and leaves the label with no control.
    if (FFocusControl)
        FFocusControl->RemoveFreeNotification(this);
    FFocusControl = value;
    if (value)
        value->FreeNotification(this);
}

void TLabel::Notification(TComponent* component, TOperation operation)
{
    TGraphicControl::Notification(component, operation);
    // Without this an accelerator key pressed after the control's end would send the focus to a
    // control that no longer exists.
    if (operation == opRemove && component == FFocusControl)
        FFocusControl = nullptr;
}

uint32_t TLabel::TextFormat() const
{
    // Paint and AdjustBounds both take their flags from here, so the size measured is that of the
    // text as drawn. A flag added in just one of them would cut the text or leave a gap.
    return AlignmentFormat(FAlignment) | DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0u) |
           (FShowAccelChar ? 0u : DT_NOPREFIX);
}

void TLabel::AdjustBounds()
{
    if (!FAutoSize)
        return;
    TCanvas& canvas = *GetCanvas();
    canvas.SetFont(GetFont());
    // With wrapping, the present width is where lines break and the height follows from it.
    // Without wrapping the width starts at 0 and is found by the measuring.
    TRect rect(0, 0, FWordWrap ? GetWidth() : 0, 0);
    QString text = GetCaption();
    // An empty caption is measured as one space, so the label keeps the height of a line and does
    // not shrink to nothing.
    if (text.isEmpty())
        text = QStringLiteral(" ");
    DrawText(canvas, text, rect, TextFormat() | DT_CALCRECT);
    // At left 100 and width 65 a new text 40 wide moves a right-aligned label to 125, so its right
    // edge stays at 165. A centred one moves to 100 + 25 / 2 = 112. A wrapped label keeps its left
    // edge.
    int32_t left = GetLeft();
    // A right-aligned label keeps its right edge, a centred one its centre.
    if (!FWordWrap && FAlignment == taRightJustify)
        left += GetWidth() - rect.Right;
    else if (!FWordWrap && FAlignment == taCenter)
        left += (GetWidth() - rect.Right) / 2;
    SetBounds(left, GetTop(), rect.Right, rect.Bottom);
}

void TLabel::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
    case CM_PARENTFONTCHANGED:
        // The inherited handling goes first, as it may change the font that AdjustBounds then
        // measures with.
        TGraphicControl::Dispatch(message);
        AdjustBounds();
        Invalidate();
        return;
    case CM_DIALOGCHAR:
        // A label takes no focus itself, so its accelerator passes the focus on to the control it
        // stands for. With ShowAccelChar off the ampersand is plain text and marks no key.
        if (FShowAccelChar && FFocusControl && IsAccel(QChar(static_cast<char16_t>(message.WParam)), GetCaption()) &&
            FFocusControl->CanFocus()) {
            FFocusControl->SetFocus();
            message.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    TGraphicControl::Dispatch(message);
}

void TLabel::Paint()
{
    TCanvas& canvas = *GetCanvas();
    const TRect client = GetClientRect();
    if (!FTransparent) {
        canvas.GetBrush()->SetColor(GetColor());
        canvas.FillRect(client);
    }
    DrawCaption(*this, canvas, GetCaption(), client, TextFormat());
}

// ---------------------------------------------------------------------------
// TCustomEdit

namespace {

// The width in pixels of the sunken edge on each side; the list box uses it too.
constexpr int32_t EditBorder = 2;

// Whether a key that would change the text of a box is refused: a read-only
// box says so where the key is pressed, as a read-only grid cell does, with
// a beep instead of dropping the key without a sound.
bool RefusesTyping(bool readOnly)
{
    // The question itself makes the sound, so callers ask it last, once it is clear that the key
    // would change the text.
    if (readOnly)
        MessageBeep(0);
    return readOnly;
}

// A text in the box's letter case: in capitals or small letters a letter
// may become more than one ("ß" is "SS").
QString InCase(const QString& text, TEditCharCase charCase)
{
    switch (charCase) {
    case ecUpperCase:
        return text.toUpper();
    case ecLowerCase:
        return text.toLower();
    default:
        return text;
    }
}

// The units of the text's first characters that fill at most `room`
// characters once in the letter case, cut where one of its own characters
// ends: a letter that becomes two ("ß", "SS") goes in whole or not at all.
qsizetype UnitsFitting(const QString& text, TEditCharCase charCase, qsizetype room)
{
    // A search by halves. `fits` characters are known to fit and `over` are taken not to; `over`
    // starts one past the count so that the whole text can be found to fit. "straße" in capitals
    // with room for 5 tries 3 (STR, fits), 5 (STRASS is 6, too long) and 4 (STRA, fits), then
    // stops with 4 characters.
    qsizetype fits = 0;
    qsizetype over = CharacterCount(text) + 1;
    while (over - fits > 1) {
        const qsizetype mid = fits + (over - fits) / 2;
        if (CharacterCount(InCase(text.left(UnitsOfCharacters(text, mid)), charCase)) <= room)
            fits = mid;
        else
            over = mid;
    }
    // The result counts units of the text before its change of case, so the caller must cut the
    // original text and convert afterwards.
    return UnitsOfCharacters(text, fits);
}

// A text typed or pasted over the selection of the edit, whose text is
// `box`: put in the edit's letter case and cut to the room its MaxLength
// (none when 0) leaves, its characters counted as a field counts them and
// as the edit will hold them: a letter typed with its accent is one, an
// emoji with its selector one, and none is cut in part (no half of a
// surrogate pair). A beep says the rest was left out.
void CutToRoom(QString& text, const TCustomEdit& edit, const QString& box, int32_t selStart, int32_t selLength)
{
    const TEditCharCase charCase = edit.GetCharCase();
    const QString held = InCase(text, charCase);
    const int32_t maxLength = edit.GetMaxLength();
    // The selection must lie within the box, since first and sliced accept no range outside the
    // string. SetCaret keeps it so.
    const QStringView before = QStringView(box).first(selStart);
    const QStringView after = QStringView(box).sliced(selStart + selLength);
    // The joined text is counted, not the sum of its three parts: an accent that joins the letter
    // before it adds no character, and the sum would refuse it in a full box.
    if (maxLength <= 0 || CharacterCount(before.toString() + held + after.toString()) <= maxLength) {
        text = held;
        return;
    }
    // With a MaxLength of 5 and "d" selected in "abcd", pasting "xyz" would give 6 characters;
    // "abc" leaves room for 2, so "xy" goes in. A box that already holds more than its limit gives
    // a negative number here, which counts as no room.
    const auto room = std::max<qsizetype>(0, maxLength - CharacterCount(before) - CharacterCount(after));
    text = InCase(text.left(UnitsFitting(text, charCase, room)), charCase);
    MessageBeep(0);
}

} // namespace

TCustomEdit::TCustomEdit(TComponent* owner) : TCustomControl(owner)
{
    FControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csOpaque};
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
    SetColor(clWindow);
    SetCursor(crIBeam);
}

void TCustomEdit::SetText(const QString& value)
{
    // The same text again leaves the caret and selection alone.
    if (Converted(value) == GetEditText())
        return;
    // Put back to the start before the new text goes in, because the change notice runs meanwhile
    // and a memo scrolls to its caret there; an old caret could lie past the end of a shorter
    // text. A text set by code also counts as not modified.
    FCaret = FAnchor = FScroll = 0;
    FModified = false;
    SetEditText(Converted(value));
}

void TCustomEdit::SetEditText(const QString& value)
{
    // Stores the text as it is given and leaves caret and selection alone. Callers convert the
    // case beforehand and see to the caret themselves.
    TControl::SetText(value);
    Invalidate();
}

void TCustomEdit::SetReadOnly(bool value)
{
    FReadOnly = value;
    Invalidate();
}

void TCustomEdit::SetMaxLength(int32_t value)
{
    // A negative length becomes 0, which means no limit. A text already in the box is not cut; the
    // limit acts on what is typed or pasted from then on.
    FMaxLength = std::max(0, value);
}

void TCustomEdit::SetCharCase(TEditCharCase value)
{
    FCharCase = value;
    SetEditText(Converted(GetEditText()));
}

void TCustomEdit::SetPasswordChar(QChar value)
{
    FPasswordChar = value;
    Invalidate();
}

void TCustomEdit::SetAlignment(TAlignment value)
{
    FAlignment = value;
    FScroll = 0;
    Invalidate();
}

void TCustomEdit::SetBorderStyle(TBorderStyle value)
{
    FBorderStyle = value;
    Invalidate();
}

QString TCustomEdit::Converted(const QString& text) const
{
    return InCase(text, FCharCase);
}

int32_t TCustomEdit::GetSelStart() const
{
    // Caret and anchor may stand either way round: after selecting backwards the caret is at 3 and
    // the anchor at 7, which gives a start of 3 and a length of 4.
    return std::min(FCaret, FAnchor);
}

void TCustomEdit::SetSelStart(int32_t value)
{
    SetCaret(value, value);
}

int32_t TCustomEdit::GetSelLength() const
{
    return std::abs(FCaret - FAnchor);
}

void TCustomEdit::SetSelLength(int32_t value)
{
    // The start is kept as the anchor and the caret goes to the far end. A length past the end of
    // the text is cut by SetCaret, a negative one counts as 0.
    const int32_t start = GetSelStart();
    SetCaret(start + std::max(0, value), start);
}

QString TCustomEdit::GetSelText() const
{
    return GetEditText().mid(GetSelStart(), GetSelLength());
}

void TCustomEdit::SetSelText(const QString& value)
{
    // Replaces the selection: in "hello" with "ell" selected, "ipp" goes between "h" and "o", and
    // the caret lands at 1 + 3 = 4. Neither ReadOnly nor MaxLength is looked at here; the methods
    // that serve the user check them before they call.
    const QString text = GetEditText();
    const int32_t start = GetSelStart();
    const QString inserted = Converted(value);
    const QString after = text.mid(start + GetSelLength());
    // Set before the text changes, so that an OnChange handler run by the change finds the caret
    // behind the inserted text and not at its old place.
    FCaret = FAnchor = start + static_cast<int32_t>(inserted.size());
    SetEditText(text.left(start) + inserted + after);
    // Reads the two fields again, as a handler may have moved them or changed the text, and brings
    // them within the text as it now is.
    SetCaret(FCaret, FAnchor);
}

void TCustomEdit::SelectAll()
{
    // The caret stands at the end and the anchor at 0, so a following Shift with an arrow key
    // changes the selection at its end.
    SetCaret(static_cast<int32_t>(GetEditText().size()), 0);
}

void TCustomEdit::CopyToClipboard() const
{
    // A password box keeps its secret off the clipboard.
    if (FPasswordChar.isNull() && GetSelLength() > 0)
        QGuiApplication::clipboard()->setText(GetSelText());
}

// Cutting and pasting go through messages, so a derived edit can act first
// (or refuse) whether they come from the keys or from code.
void TCustomEdit::CutToClipboard()
{
    Perform(WM_CUT);
}

void TCustomEdit::PasteFromClipboard()
{
    Perform(WM_PASTE);
}

void TCustomEdit::SetCaret(int32_t pos, int32_t anchor)
{
    // Both ends are brought within the text before scrolling, since ScrollToCaret uses the caret
    // as an index into the character edges. Code that sets the fields directly must keep to the
    // same range.
    const auto length = static_cast<int32_t>(GetEditText().size());
    FCaret = std::clamp(pos, 0, length);
    FAnchor = std::clamp(anchor, 0, length);
    ScrollToCaret();
    Invalidate();
}

void TCustomEdit::Change()
{
    if (OnChange)
        OnChange(this);
}

void TCustomEdit::InsertChar(QChar ch)
{
    if (FReadOnly)
        return;
    // A box full to its length refuses the character where it is typed, as
    // it refuses a key while read-only; the second half of a pair, an accent
    // or a selector that the character before takes in is no new character.
    QString typed(ch);
    // The cut also puts the character in the box's letter case, so one typed letter may come back
    // as two. An empty result means there was no room, and the box then stays unmodified.
    CutToRoom(typed, *this, GetEditText(), GetSelStart(), GetSelLength());
    if (typed.isEmpty())
        return;
    FModified = true;
    SetSelText(typed);
}

void TCustomEdit::DeleteChars(bool backward)
{
    if (FReadOnly)
        return;
    // With nothing selected the neighbour on the given side is selected first, so both cases end
    // in replacing the selection by nothing. At the edge of the text there is no neighbour, and
    // the box is not marked as modified. With a selection the direction makes no difference.
    if (GetSelLength() == 0) {
        if (backward ? FCaret == 0 : FCaret >= static_cast<int32_t>(GetEditText().size()))
            return;
        SetCaret(FCaret + (backward ? -1 : 1), FCaret);
    }
    FModified = true;
    SetSelText(QString());
}

void TCustomEdit::PasteText(const QString& text)
{
    // A box of one line takes the first line of the pasted text: of "one", CR, LF, "two" it takes
    // "one", and the CR left at its end is removed. There is no test for ReadOnly here, as the
    // WM_PASTE handler makes it before calling.
    QString line = text.section(QLatin1Char('\n'), 0, 0);
    line.remove(QLatin1Char('\r'));
    CutToRoom(line, *this, GetEditText(), GetSelStart(), GetSelLength());
    FModified = true;
    SetSelText(line);
}

void TCustomEdit::SetAutoSize(bool value)
{
    FAutoSize = value;
    AdjustHeight();
}

void TCustomEdit::SetHideSelection(bool value)
{
    if (FHideSelection == value)
        return;
    FHideSelection = value;
    Invalidate();
}

void TCustomEdit::AdjustHeight()
{
    // While a form is loading, the font and border may still be on their way, so the height is
    // left as it is.
    if (!FAutoSize || GetComponentState().Contains(csLoading))
        return;
    TCanvas& canvas = *GetCanvas();
    canvas.SetFont(GetFont());
    // One line of the font with two pixels of room above and below it, and
    // the border: 21 pixels for the default font, the box's first height.
    const int32_t border = FBorderStyle == bsSingle ? EditBorder : 0;
    // The default font's line is 13 pixels high: 13 + 2 * (2 + 2) = 21. Without a border it comes
    // to 17.
    SetHeight(canvas.TextHeight(QStringLiteral("Wg")) + 2 * (border + 2));
}

void TCustomEdit::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CM_FONTCHANGED:
        AdjustHeight();
        break;
    case WM_GETDLGCODE:
        message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
        return;
    case WM_CUT:
        // The text is copied before it is deleted. A password box does neither, since its text
        // would be gone without having reached the clipboard.
        CopyToClipboard();
        if (FPasswordChar.isNull())
            DeleteChars(false);
        return;
    case WM_PASTE:
        if (!FReadOnly)
            PasteText(QGuiApplication::clipboard()->text());
        return;
    case EM_GETRECT:
        *ParamToPointer<TRect>(message.LParam) = TextArea();
        return;
    case EM_SETRECT:
    case EM_SETRECTNP:
        // No rectangle, or an empty one, brings back the usual text area. Both messages store the
        // rectangle and scroll; EM_SETRECT alone also asks for a repaint.
        FFormatRect = message.LParam ? *ParamToPointer<TRect>(message.LParam) : TRect{};
        ScrollToCaret();
        if (message.Msg == EM_SETRECT)
            Invalidate();
        return;
    case CM_TEXTCHANGED:
        // OnChange is raised from this message, so a change made by code is told in the same way
        // as one made by typing.
        TCustomControl::Dispatch(message);
        Change();
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case CM_ENABLEDCHANGED:
        Invalidate();
        break;
    default:
        break;
    }
    TCustomControl::Dispatch(message);
}

void TCustomEdit::DoEnter()
{
    // With the mouse button down the focus came by a click, and the press is about to place the
    // caret; selecting the whole text would get in its way.
    if (FAutoSelect && !GetControlState().Contains(csLButtonDown))
        SelectAll();
    TCustomControl::DoEnter();
}

void TCustomEdit::KeyDown(uint16_t& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    const bool extend = shift.Contains(ssShift);
    const auto length = static_cast<int32_t>(GetEditText().size());
    // Without Shift the anchor goes where the caret goes, which drops the selection. It is clamped
    // in the same way as SetCaret clamps the caret, so the two end up equal even past an edge.
    auto moveTo = [&](int32_t pos) { SetCaret(pos, extend ? FAnchor : std::clamp(pos, 0, length)); };
    const bool ctrl = shift.Contains(ssCtrl);
    switch (key) {
    case VK_LEFT:
        // Without Shift an arrow first drops a selection to its own side: with 2 to 5 selected,
        // Left goes to 2 and Right to 5, whichever end the caret was at.
        moveTo(!extend && GetSelLength() > 0 ? GetSelStart() : FCaret - 1);
        break;
    case VK_RIGHT:
        moveTo(!extend && GetSelLength() > 0 ? GetSelStart() + GetSelLength() : FCaret + 1);
        break;
    case VK_HOME:
        moveTo(0);
        break;
    case VK_END:
        moveTo(length);
        break;
    case VK_DELETE:
        if (!RefusesTyping(GetReadOnly()))
            DeleteChars(false);
        break;
    case 'A':
        if (ctrl)
            SelectAll();
        break;
    case 'C':
        if (ctrl)
            CopyToClipboard();
        break;
    case 'X':
        // Ctrl is tested first because RefusesTyping beeps: a plain x in a read-only box is
        // refused in KeyPress and must not sound here as well.
        if (ctrl && !RefusesTyping(GetReadOnly()))
            CutToClipboard();
        break;
    case 'V':
        if (ctrl && !RefusesTyping(GetReadOnly()))
            PasteFromClipboard();
        break;
    default:
        return;
    }
}

void TCustomEdit::KeyPress(QChar& key)
{
    TCustomControl::KeyPress(key);
    // Backspace and codes from 32 up, without 127, change the text. Other control codes, such as
    // those that come with Ctrl+C, are left to KeyDown, and a key set to 0 by the inherited call
    // falls out here too.
    const bool typed = key == QChar(u'\b') || (key.unicode() >= 32 && key.unicode() != 127);
    if (!typed || RefusesTyping(GetReadOnly()))
        return;
    if (key == QChar(u'\b'))
        DeleteChars(true);
    else
        InsertChar(key);
}


void TCustomEdit::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (button == mbLeft) {
        // The focus is taken before the caret is placed, so whatever DoEnter does to the selection
        // is done by then and the press has the last word.
        if (CanFocus() && !Focused())
            SetFocus();
        const int32_t pos = PosAt(x, y);
        // With Shift held the old anchor stays and the press extends the selection; MouseMove does
        // the same while dragging.
        SetCaret(pos, shift.Contains(ssShift) ? FAnchor : pos);
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomEdit::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    if (GetControlState().Contains(csLButtonDown))
        SetCaret(PosAt(x, y), FAnchor);
    TCustomControl::MouseMove(shift, x, y);
}

QString TCustomEdit::ShownText() const
{
    const QString text = GetEditText();
    // One sign stands for each unit of the real text, so an index into the shown text is also an
    // index into the real one. Carets, edges and selections depend on the two having the same
    // length.
    return FPasswordChar.isNull() ? text : QString(text.size(), FPasswordChar);
}

TRect TCustomEdit::BorderedArea() const
{
    TRect area = GetClientRect();
    const int32_t border = FBorderStyle == bsSingle ? EditBorder : 0;
    InflateRect(area, -border, -border);
    return area;
}

TRect TCustomEdit::TextArea() const
{
    TRect area = BorderedArea();
    // An empty rectangle means that none was set: the text then keeps one pixel from the border at
    // the left and right. A rectangle that was set is cut to the area inside the border, so it
    // cannot put text over the edge.
    if (FFormatRect.IsEmpty()) {
        InflateRect(area, -1, 0);
        return area;
    }
    TRect inside;
    IntersectRect(inside, FFormatRect, area);
    return inside;
}

std::vector<int32_t> TCustomEdit::CharEdges()
{
    TCanvas& canvas = *GetCanvas();
    canvas.SetFont(GetFont());
    const std::vector<int32_t> advances = canvas.TextAdvances(ShownText());
    // Entry i is the x of the boundary before unit i, and the last entry is the width of the text:
    // advances of 6, 7 and 5 give 0, 6, 13 and 18. There is at least the one entry 0, so back()
    // can be used on an empty text.
    std::vector<int32_t> edges{0};
    for (int32_t advance : advances)
        edges.push_back(edges.back() + advance);
    return edges;
}

int32_t TCustomEdit::TextLeft(int32_t textWidth)
{
    const TRect area = TextArea();
    // One pixel is kept for the caret behind the last character. A text 40 wide in an area at 10
    // and 101 wide has a room of 100: it starts at 70 when right-aligned and at 40 when centred. A
    // text as wide as the room or wider ignores the alignment and follows the scroll position.
    const int32_t room = area.Width() - 1;
    if (textWidth < room && FAlignment == taRightJustify)
        return area.Left + room - textWidth;
    if (textWidth < room && FAlignment == taCenter)
        return area.Left + (room - textWidth) / 2;
    return area.Left - FScroll;
}

int32_t TCustomEdit::PosAt(int32_t x, int32_t)
{
    const std::vector<int32_t> edges = CharEdges();
    const int32_t offset = x - TextLeft(edges.back());
    // The nearest character boundary.
    int32_t best = 0;
    // An x outside the text gives its first or last boundary. With edges 0, 6 and 13 an offset of
    // 9 is 3 away from 6 and 4 from 13, so the result is 1. On a tie the earlier boundary stays,
    // as the comparison is strict.
    for (size_t i = 1; i < edges.size(); ++i)
        if (std::abs(edges[i] - offset) < std::abs(edges[static_cast<size_t>(best)] - offset))
            best = static_cast<int32_t>(i);
    return best;
}

void TCustomEdit::ScrollToCaret()
{
    const std::vector<int32_t> edges = CharEdges();
    const int32_t room = std::max(1, TextArea().Width() - 1);
    const int32_t caretX = edges[static_cast<size_t>(FCaret)];
    // Scrolls just as far as the caret needs: with a room of 100 and the caret at 130, the scroll
    // goes from 0 to 30.
    if (caretX - FScroll > room)
        FScroll = caretX - room;
    if (caretX < FScroll)
        FScroll = caretX;
    // After a deletion the text may be shorter than what was scrolled past. The cap at text width
    // less room pulls it back so that no empty space stays at the right, and a text that fits has
    // a scroll of 0.
    FScroll = std::max(0, std::min(FScroll, edges.back() - room));
}

void TCustomEdit::Paint()
{
    TCanvas& canvas = *GetCanvas();
    TRect client = GetClientRect();
    canvas.GetBrush()->SetColor(GetColor());
    canvas.FillRect(client);
    if (FBorderStyle == bsSingle)
        DrawEdge(canvas, client, EDGE_SUNKEN, BF_RECT);
    const TRect area = TextArea();
    // CharEdges also puts the box's font into the canvas. The drawing and the line height below
    // use that font without setting it again, so this call must come before them.
    const std::vector<int32_t> edges = CharEdges();
    const int32_t left = TextLeft(edges.back());
    const int32_t top = area.Top + 1;
    const QString shown = ShownText();
    // Saved before the clip is narrowed, and restored at the end, so the narrower clip does not
    // outlast this painting.
    canvas.SaveDC();
    canvas.IntersectClipRect(area);
    canvas.GetBrush()->SetStyle(bsClear);
    canvas.GetFont()->SetColor(GetEnabled() ? GetFont()->GetColor() : clGrayText);
    canvas.TextOut(left, top, shown);
    const int32_t lineHeight = canvas.TextHeight(QStringLiteral("Wg"));
    // The text is already drawn in its usual colour; the selected part is covered by a band and
    // drawn once more on top. It starts at the band's left edge, which is the boundary where the
    // selection begins.
    if ((Focused() || !FHideSelection) && GetSelLength() > 0) {
        const int32_t start = GetSelStart();
        const int32_t end = start + GetSelLength();
        const TRect band(left + edges[static_cast<size_t>(start)], top, left + edges[static_cast<size_t>(end)],
                         top + lineHeight);
        canvas.GetBrush()->SetColor(clHighlight);
        canvas.FillRect(band);
        canvas.GetBrush()->SetStyle(bsClear);
        canvas.GetFont()->SetColor(clHighlightText);
        canvas.TextOut(band.Left, top, shown.mid(start, end - start));
    }
    if (Focused()) {
        // The caret is drawn by the box itself, a line one pixel wide at the boundary the caret
        // stands on. It is the pixel that TextLeft and ScrollToCaret keep free.
        const int32_t x = left + edges[static_cast<size_t>(FCaret)];
        canvas.GetBrush()->SetColor(clWindowText);
        canvas.FillRect(TRect(x, top, x + 1, top + lineHeight));
    }
    canvas.RestoreDC(-1);
}

// ---------------------------------------------------------------------------
// TButtonControl, TCheckBox, TRadioButton

namespace {

constexpr int32_t MarkSize = 13;

} // namespace

TButtonControl::TButtonControl(TComponent* owner) : TCustomControl(owner)
{
    FControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csOpaque};
    SetTabStop(true);
}

void TButtonControl::SetState(TCheckBoxState value)
{
    // Setting the state it already has raises no click event.
    if (value == FState)
        return;
    FState = value;
    Invalidate();
    // The inherited Click, not the control's own: that one toggles and would come back here
    // without end. A state set by code therefore raises the event as well.
    TCustomControl::Click();
}

void TButtonControl::SetAlignment(TAlignment value)
{
    FAlignment = value;
    Invalidate();
}

void TButtonControl::SetWordWrap(bool value)
{
    FWordWrap = value;
    Invalidate();
}

void TButtonControl::Click()
{
    // The event is not raised here. Toggle is to change the state, and SetState raises the event
    // if the state really changed.
    Toggle();
}

void TButtonControl::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CM_DIALOGCHAR:
        if (IsAccel(QChar(static_cast<char16_t>(message.WParam)), GetCaption()) && CanFocus()) {
            SetFocus();
            Click();
            message.Result = 1;
            return;
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
        Invalidate();
        break;
    default:
        break;
    }
    TCustomControl::Dispatch(message);
}

void TButtonControl::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    // The result may be dropped: when the focus is refused, FocusForPress has already withdrawn
    // the click, and there is no pressed look to hold back.
    if (button == mbLeft)
        FocusForPress(this);
    TCustomControl::MouseDown(button, shift, x, y);
}

void TButtonControl::KeyUp(uint16_t& key, TShiftState shift)
{
    TCustomControl::KeyUp(key, shift);
    if (key == VK_SPACE)
        Click();
}

void TButtonControl::Paint()
{
    TCanvas& canvas = *GetCanvas();
    const TRect client = GetClientRect();
    canvas.GetBrush()->SetColor(GetColor());
    canvas.FillRect(client);
    // The alignment names the side of the caption: right-justified puts the mark at the left edge
    // and the caption to its right.
    const bool markLeft = FAlignment == taRightJustify;
    // In a control 17 high the mark of 13 starts at (17 - 13) / 2 = 2.
    const int32_t markTop = (client.Height() - MarkSize) / 2;
    const int32_t markLeftX = markLeft ? 0 : client.Right - MarkSize;
    TRect mark(markLeftX, markTop, markLeftX + MarkSize, markTop + MarkSize);
    // A grayed mark is drawn as checked, inactive and of the three-state kind together. A disabled
    // control shares the inactive look but keeps its plain mark.
    const uint32_t state = MarkKind() | (FState != cbUnchecked ? DFCS_CHECKED : 0u) |
                           (FState == cbGrayed || !GetEnabled() ? DFCS_INACTIVE : 0u) |
                           (FState == cbGrayed ? DFCS_BUTTON3STATE : 0u);
    DrawFrameControl(canvas, mark, DFC_BUTTON, state);
    const uint32_t format = DT_LEFT | DT_VCENTER | (FWordWrap ? DT_WORDBREAK : DT_SINGLELINE);
    // The caption starts 4 pixels from the mark, at 17 when the mark is on the left.
    TRect text = markLeft ? TRect(MarkSize + 4, 0, client.Right, client.Bottom)
                          : TRect(0, 0, client.Right - MarkSize - 4, client.Bottom);
    canvas.SetFont(GetFont());
    TRect bounds = text;
    // The caption is measured first because DT_VCENTER centres a single line, not a wrapped text;
    // the place is worked out by hand for both.
    DrawText(canvas, GetCaption(), bounds, format | DT_CALCRECT);
    // The caption sits in the middle of the height, its focus frame around it.
    const int32_t shift = (text.Height() - bounds.Height()) / 2;
    // A text 13 high in 17 moves down by 2. The right edge is held to the room given, so neither a
    // long caption nor its focus frame runs past it.
    bounds = TRect(text.Left, text.Top + shift, std::min(bounds.Right, text.Right), text.Top + shift + bounds.Height());
    DrawCaption(*this, canvas, GetCaption(), bounds, format & ~static_cast<uint32_t>(DT_VCENTER));
    if (Focused() && !GetCaption().isEmpty()) {
        InflateRect(bounds, 1, 1);
        bounds.Left -= 1;
        canvas.GetBrush()->SetColor(GetColor());
        canvas.GetFont()->SetColor(clWindowText);
        canvas.DrawFocusRect(bounds);
    }
}

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner)
{
    SetBounds(0, 0, 97, 17);
}

void TCheckBox::Toggle()
{
    // Goes round from unchecked to checked, then grayed if allowed, and back to unchecked. A
    // grayed box leaves that state even if AllowGrayed has been turned off since.
    switch (GetState()) {
    case cbUnchecked:
        SetState(cbChecked);
        break;
    case cbChecked:
        SetState(FAllowGrayed ? cbGrayed : cbUnchecked);
        break;
    default:
        SetState(cbUnchecked);
        break;
    }
}

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner)
{
    SetBounds(0, 0, 113, 17);
}

void TRadioButton::SetState(TCheckBoxState value)
{
    // Thrown before anything is changed, so this button and its neighbours keep their states.
    if (value == cbGrayed)
        throw EInvalidOperation(QStringLiteral("TRadioButton.SetState: a radio button cannot be grayed"));
    // Worked out before the inherited call, which changes the state it asks about. Only a button
    // going from unchecked to checked touches the others; unchecking one of them does not start
    // another round.
    const bool checking = value == cbChecked && !GetChecked();
    TButtonControl::SetState(value);
    if (!checking || !GetParent())
        return;
    // A group is the radio buttons that share one parent, so two sets on one form need containers
    // of their own.
    for (int32_t i = 0; i < GetParent()->GetControlCount(); ++i)
        if (auto* other = dynamic_cast<TRadioButton*>(GetParent()->GetControl(i)); other && other != this)
            other->SetChecked(false);
}

// ---------------------------------------------------------------------------
// TGroupBox

TGroupBox::TGroupBox(TComponent* owner) : TCustomControl(owner)
{
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csOpaque};
    SetBounds(0, 0, 185, 105);
    SetColor(clBtnFace);
}

int32_t TGroupBox::CaptionHeight()
{
    // The font stays in the canvas after this call, and Paint measures the caption with it.
    GetCanvas()->SetFont(GetFont());
    return GetCanvas()->TextHeight(QStringLiteral("0"));
}

void TGroupBox::AdjustClientRect(TRect& rect)
{
    TCustomControl::AdjustClientRect(rect);
    // Aligned children keep below the caption and one pixel inside the frame: a caption 13 high
    // moves the top down by 14 and the other sides in by 1.
    rect.Top += CaptionHeight();
    InflateRect(rect, -1, -1);
}

void TGroupBox::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CM_DIALOGCHAR:
        if (IsAccel(QChar(static_cast<char16_t>(message.WParam)), GetCaption()) && CanFocus()) {
            // The box passes the focus on to a control inside it, as a group is there for its
            // contents.
            SelectFirst();
            message.Result = 1;
            return;
        }
        break;
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        // The height of the caption decides where the children may begin, so a new font means that
        // they must be aligned again.
        Realign();
        Invalidate();
        break;
    default:
        break;
    }
    TCustomControl::Dispatch(message);
}

void TGroupBox::Paint()
{
    TCanvas& canvas = *GetCanvas();
    const TRect client = GetClientRect();
    canvas.GetBrush()->SetColor(GetColor());
    canvas.FillRect(client);
    const int32_t textHeight = CaptionHeight();
    // The frame's upper line runs through the middle of the caption: at a height of 13 it lies at
    // 6.
    TRect frame(client.Left, client.Top + textHeight / 2, client.Right, client.Bottom);
    DrawEdge(canvas, frame, EDGE_ETCHED, BF_RECT);
    if (GetCaption().isEmpty())
        return;
    TRect text(8, 0, 0, textHeight);
    DrawText(canvas, GetCaption(), text, DT_SINGLELINE | DT_CALCRECT);
    // The caption's area, widened by 2 pixels at each side, is filled with the box's colour to
    // break the frame line there. It is then narrowed again so the text starts at 8. This must
    // follow the frame, or the line would run through the text.
    text.Left -= 2;
    text.Right += 2;
    canvas.FillRect(text);
    InflateRect(text, -2, 0);
    DrawCaption(*this, canvas, GetCaption(), text, DT_SINGLELINE | DT_LEFT);
}

VELMIRA_CLASS_INFO(TLabel, table)
{
    table.Property("Caption", &TLabel::GetCaption, &TLabel::SetCaption);
    table.Property("Alignment", &TLabel::GetAlignment, &TLabel::SetAlignment).Default(taLeftJustify);
    table.Property("AutoSize", &TLabel::GetAutoSize, &TLabel::SetAutoSize).Default(true);
    table.Property("WordWrap", &TLabel::GetWordWrap, &TLabel::SetWordWrap).Default(false);
    table.Property("Transparent", &TLabel::GetTransparent, &TLabel::SetTransparent).Default(false);
    table.Property("ShowAccelChar", &TLabel::GetShowAccelChar, &TLabel::SetShowAccelChar).Default(true);
}

VELMIRA_CLASS_INFO(TCustomEdit, table)
{
    table.Property("Text", &TCustomEdit::GetText, &TCustomEdit::SetText);
    table.Property("ReadOnly", &TCustomEdit::GetReadOnly, &TCustomEdit::SetReadOnly).Default(false);
    table.Property("MaxLength", &TCustomEdit::GetMaxLength, &TCustomEdit::SetMaxLength).Default(0);
    table.Property("CharCase", &TCustomEdit::GetCharCase, &TCustomEdit::SetCharCase).Default(ecNormal);
    table.Property("AutoSelect", &TCustomEdit::GetAutoSelect, &TCustomEdit::SetAutoSelect).Default(true);
    // The event is a data member, so the same member pointer serves for reading and for writing
    // it.
    table.Property("OnChange", &TCustomEdit::OnChange, &TCustomEdit::OnChange);
}

VELMIRA_CLASS_INFO(TEdit, table) {}

VELMIRA_CLASS_INFO(TButtonControl, table)
{
    table.Property("Caption", &TButtonControl::GetCaption, &TButtonControl::SetCaption);
    table.Property("Checked", &TButtonControl::GetChecked, &TButtonControl::SetChecked).Default(false);
    table.Property("Alignment", &TButtonControl::GetAlignment, &TButtonControl::SetAlignment)
        .Default(taRightJustify);
    table.Property("WordWrap", &TButtonControl::GetWordWrap, &TButtonControl::SetWordWrap).Default(false);
}

VELMIRA_CLASS_INFO(TCheckBox, table)
{
    table.Property("AllowGrayed", &TCheckBox::GetAllowGrayed, &TCheckBox::SetAllowGrayed).Default(false);
}

VELMIRA_CLASS_INFO(TRadioButton, table) {}

VELMIRA_CLASS_INFO(TGroupBox, table)
{
    table.Property("Caption", &TGroupBox::GetCaption, &TGroupBox::SetCaption);
}

// ---------------------------------------------------------------------------
// Scroll bars drawn by the controls that scroll

namespace {

// The thickness of a bar and also the length of the arrow at each end.
constexpr int32_t ScrollBarWidth = 16;

// A bar with its arrows at the ends and a thumb as long as the shown part
// (page of max) where pos is.
void PaintScrollBar(TCanvas& canvas, const TRect& bar, bool vertical, int32_t pos, int32_t page, int32_t max)
{
    canvas.GetBrush()->SetColor(clScrollBar);
    canvas.FillRect(bar);
    const int32_t arrow = ScrollBarWidth;
    TRect first = vertical ? TRect(bar.Left, bar.Top, bar.Right, bar.Top + arrow)
                           : TRect(bar.Left, bar.Top, bar.Left + arrow, bar.Bottom);
    TRect last = vertical ? TRect(bar.Left, bar.Bottom - arrow, bar.Right, bar.Bottom)
                          : TRect(bar.Right - arrow, bar.Top, bar.Right, bar.Bottom);
    DrawFrameControl(canvas, first, DFC_SCROLL, vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT);
    DrawFrameControl(canvas, last, DFC_SCROLL, vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT);
    // What lies between the two arrows is the track of the thumb.
    const int32_t track = (vertical ? bar.Height() : bar.Width()) - 2 * arrow;
    // Without a thumb when the whole content is shown or the track is shorter than the least
    // thumb. The first test also keeps max - page above 0 for the division below.
    if (max <= page || track < 8)
        return;
    // Reckoned in 64 bits, as track times page could overflow 32. With a track of 100, a page of
    // 10 and a max of 40 the thumb is 25 long; at the last position, 30, its offset is 16 + 75 =
    // 91, and it ends at 116, where the far arrow of a bar of 132 begins.
    const int32_t length = std::max(8, static_cast<int32_t>(int64_t(track) * page / max));
    const int32_t offset = arrow + static_cast<int32_t>(int64_t(track - length) * pos / (max - page));
    TRect thumb = vertical ? TRect(bar.Left, bar.Top + offset, bar.Right, bar.Top + offset + length)
                           : TRect(bar.Left + offset, bar.Top, bar.Left + offset + length, bar.Bottom);
    DrawEdge(canvas, thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

// How far a press on the bar scrolls: a line on an arrow, a page on the track.
int32_t ScrollBarStep(const TRect& bar, bool vertical, const TPoint& point, int32_t line, int32_t page)
{
    // The track is split at its middle, not at the thumb. On a bar 100 long a press at 10 goes
    // back a line, at 40 back a page, at 60 on a page and at 90 on a line.
    const int32_t at = vertical ? point.Y - bar.Top : point.X - bar.Left;
    const int32_t length = vertical ? bar.Height() : bar.Width();
    if (at < ScrollBarWidth)
        return -line;
    if (at >= length - ScrollBarWidth)
        return line;
    return at < length / 2 ? -page : page;
}

} // namespace

// ---------------------------------------------------------------------------
// TCustomListBox

namespace {

int32_t ClampIndex(int32_t value, int32_t count)
{
    // An index out of range becomes -1, which means no item, and not the nearest one: 5 in a list
    // of 3 gives -1.
    return value >= 0 && value < count ? value : -1;
}

// The first item after `from` (wrapping) whose text starts with ch.
int32_t NextStartingWith(const TStringList& items, int32_t from, QChar ch)
{
    const int32_t count = items.GetCount();
    // The last step comes back to `from` itself, so a sole match is found again. From 2 in a list
    // of 3 the order is 0, 1, 2. With nothing selected `from` is -1 and the search starts at 0. An
    // empty list skips the loop, and so the division by its count.
    for (int32_t step = 1; step <= count; ++step) {
        const int32_t index = (from + step + count) % count;
        if (items[index].startsWith(ch, Qt::CaseInsensitive))
            return index;
    }
    return -1;
}

// The row of a list: highlighted when selected, grey when disabled.
void DrawListRow(TCanvas& canvas, const TRect& row, const QString& text, bool selected, bool enabled = true)
{
    canvas.GetBrush()->SetColor(selected ? clHighlight : clWindow);
    canvas.FillRect(row);
    canvas.GetBrush()->SetStyle(bsClear);
    // Being disabled outweighs being selected in the colour of the text.
    canvas.GetFont()->SetColor(!enabled ? clGrayText : selected ? clHighlightText : clWindowText);
    TRect textRect = row;
    textRect.Left += 2;
    DrawText(canvas, text, textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

} // namespace

TCustomListBox::TCustomListBox(TComponent* owner)
    : TCustomControl(owner), FItems(std::make_unique<TStringList>())
{
    // csClickEvents is left out because the list calls Click itself, from MouseUp and
    // SelectByUser, when an item was chosen.
    FControlStyle = {csCaptureMouse, csSetCaption, csDoubleClicks, csOpaque};
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetColor(clWindow);
    FItems->OnChange = [this](TStringList*) { ItemsChanged(); };
}

TCustomListBox::~TCustomListBox()
{
    // The handler holds a pointer to this control, so it is taken off before the members are
    // destroyed; the list must not call back into a control half gone.
    FItems->OnChange = nullptr;
}

void TCustomListBox::ItemsChanged()
{
    // The selection is kept as a number, not by its text: an item inserted above it leaves the
    // same index on another item. An index past the new end means no selection. The top index is
    // set again for the same reason, as the list may now be shorter.
    FItemIndex = ClampIndex(FItemIndex, FItems->GetCount());
    SetTopIndex(FTopIndex);
    Invalidate();
}

void TCustomListBox::SetItemIndex(int32_t value)
{
    // Selects without a click event, which is what code setting the index gets; SelectByUser adds
    // the event for the keyboard.
    FItemIndex = ClampIndex(value, FItems->GetCount());
    MakeVisible(FItemIndex);
    Invalidate();
}

void TCustomListBox::SetTopIndex(int32_t value)
{
    // The last item may not rise above the last whole row: 10 items with 4 rows allow a top of 6
    // at most. Fewer items than rows give a negative number, hence the 0.
    FTopIndex = std::max(0, std::min(value, FItems->GetCount() - VisibleRows()));
    Invalidate();
}

void TCustomListBox::SetBorderStyle(TBorderStyle value)
{
    FBorderStyle = value;
    Invalidate();
}

int32_t TCustomListBox::GetItemHeight()
{
    GetCanvas()->SetFont(GetFont());
    return GetCanvas()->TextHeight(QStringLiteral("Wg"));
}

TRect TCustomListBox::ItemsArea()
{
    TRect area = GetClientRect();
    if (FBorderStyle == bsSingle)
        InflateRect(area, -EditBorder, -EditBorder);
    // The bar takes its width from the items, so their highlight and the hit test both end where
    // it begins.
    if (HasScrollBar())
        area.Right -= ScrollBarWidth;
    return area;
}

bool TCustomListBox::HasScrollBar()
{
    // The area is worked out here again on purpose: ItemsArea asks this method about the bar, and
    // calling it would never come to an end.
    TRect area = GetClientRect();
    if (FBorderStyle == bsSingle)
        InflateRect(area, -EditBorder, -EditBorder);
    return FItems->GetCount() * GetItemHeight() > area.Height();
}

int32_t TCustomListBox::VisibleRows()
{
    // Counts whole rows: an area 50 high holds 3 rows of 13. At least 1 is given, so a very low
    // box still scrolls and pages.
    return std::max(1, ItemsArea().Height() / GetItemHeight());
}

int32_t TCustomListBox::ItemAtPos(const TPoint& point)
{
    const TRect area = ItemsArea();
    if (!area.Contains(point.X, point.Y))
        return -1;
    // The empty space below the last item gives an index past the end, which becomes -1, just as a
    // point on the border or the scroll bar does.
    return ClampIndex(FTopIndex + (point.Y - area.Top) / GetItemHeight(), FItems->GetCount());
}

void TCustomListBox::MakeVisible(int32_t index)
{
    if (index < 0)
        return;
    // Scrolls no further than needed: with 4 rows and the top at 0, item 6 moves the top to 3,
    // which puts it in the last row.
    if (index < FTopIndex)
        SetTopIndex(index);
    else if (index >= FTopIndex + VisibleRows())
        SetTopIndex(index - VisibleRows() + 1);
}

void TCustomListBox::SelectByUser(int32_t index)
{
    if (index < 0)
        return;
    SetItemIndex(index);
    Click();
}

int32_t TCustomListBox::FindByFirstChar(QChar ch) const
{
    return NextStartingWith(*FItems, FItemIndex, ch);
}

void TCustomListBox::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_GETDLGCODE:
        message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    case WM_LBUTTONDBLCLK:
        // A list box tells its double clicks itself, once the press has
        // chosen the item under the mouse.
        TCustomControl::Dispatch(message);
        DblClick();
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SIZE:
    case CM_FONTCHANGED:
        Invalidate();
        break;
    default:
        break;
    }
    TCustomControl::Dispatch(message);
}

void TCustomListBox::KeyDown(uint16_t& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    // -1 in an empty list. A target of 0 may then still come out below; ClampIndex turns it into
    // -1, and SelectByUser does nothing with that.
    const int32_t last = FItems->GetCount() - 1;
    // One row less than is shown, so that a row of the former page stays in sight.
    const int32_t page = std::max(1, VisibleRows() - 1);
    int32_t target = FItemIndex;
    switch (key) {
    case VK_UP:
        target = std::max(0, FItemIndex - 1);
        break;
    case VK_DOWN:
        target = std::min(last, FItemIndex + 1);
        break;
    case VK_PRIOR:
        target = std::max(0, FItemIndex - page);
        break;
    case VK_NEXT:
        target = std::min(last, FItemIndex + page);
        break;
    case VK_HOME:
        target = 0;
        break;
    case VK_END:
        target = last;
        break;
    default:
        return;
    }
    if (target != FItemIndex)
        SelectByUser(ClampIndex(target, FItems->GetCount()));
}

void TCustomListBox::KeyPress(QChar& key)
{
    TCustomControl::KeyPress(key);
    if (key.isPrint())
        if (const int32_t found = FindByFirstChar(key); found >= 0 && found != FItemIndex)
            SelectByUser(found);
}

void TCustomListBox::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (button == mbLeft) {
        if (CanFocus() && !Focused())
            SetFocus();
        // The bar is asked first. A press on an item selects it at once, while the click event
        // waits for the release in MouseUp.
        if (HasScrollBar() && ScrollBarArea().Contains(x, y))
            ScrollBarClick(y);
        else if (const int32_t index = ItemAtPos(TPoint(x, y)); index >= 0)
            SetItemIndex(index);
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomListBox::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    // While the button is held the selection follows the mouse. Outside the items there is no
    // index, and the last one reached stays selected.
    if (GetControlState().Contains(csLButtonDown))
        if (const int32_t index = ItemAtPos(TPoint(x, y)); index >= 0)
            SetItemIndex(index);
    TCustomControl::MouseMove(shift, x, y);
}

void TCustomListBox::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    // Found out before the inherited call, which may run handlers that change or scroll the items.
    const bool click = button == mbLeft && ItemAtPos(TPoint(x, y)) >= 0;
    TCustomControl::MouseUp(button, shift, x, y);
    if (click)
        Click();
}

bool TCustomListBox::DoMouseWheel(TShiftState shift, int32_t wheelDelta, const TPoint& mousePos)
{
    if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos))
        return true;
    // One notch of the wheel is 120 and moves three rows, upwards for a positive delta. The
    // division comes first, so less than a full notch does not move the list.
    SetTopIndex(FTopIndex - wheelDelta / 120 * 3);
    return true;
}

TRect TCustomListBox::ScrollBarArea()
{
    // Valid only while HasScrollBar is true: ItemsArea has then given up this strip. Without a bar
    // the rectangle would lie outside the box, so callers ask first.
    const TRect area = ItemsArea();
    return TRect(area.Right, area.Top, area.Right + ScrollBarWidth, area.Bottom);
}

void TCustomListBox::ScrollBarClick(int32_t y)
{
    SetTopIndex(FTopIndex + ScrollBarStep(ScrollBarArea(), true, TPoint(0, y), 1, std::max(1, VisibleRows() - 1)));
}

void TCustomListBox::Paint()
{
    TCanvas& canvas = *GetCanvas();
    TRect client = GetClientRect();
    canvas.GetBrush()->SetColor(GetColor());
    canvas.FillRect(client);
    if (FBorderStyle == bsSingle)
        DrawEdge(canvas, client, EDGE_SUNKEN, BF_RECT);
    const TRect area = ItemsArea();
    const int32_t height = GetItemHeight();
    canvas.SaveDC();
    canvas.IntersectClipRect(area);
    canvas.SetFont(GetFont());
    // Goes on as long as a row begins within the area, so a last row that fits in part is drawn
    // too and cut by the clip.
    for (int32_t i = FTopIndex; i < FItems->GetCount() && (i - FTopIndex) * height < area.Height(); ++i) {
        const TRect row(area.Left, area.Top + (i - FTopIndex) * height, area.Right,
                        area.Top + (i - FTopIndex + 1) * height);
        DrawItem(canvas, i, row, i == FItemIndex);
        if (i == FItemIndex && Focused())
            canvas.DrawFocusRect(row);
    }
    canvas.RestoreDC(-1);
    // Drawn after the restore, because the clip to the items' area would hide the bar beside it.
    if (HasScrollBar())
        PaintScrollBar(canvas, ScrollBarArea(), true, FTopIndex, VisibleRows(), FItems->GetCount());
}

void TCustomListBox::DrawItem(TCanvas& canvas, int32_t index, const TRect& row, bool selected)
{
    DrawListRow(canvas, row, (*FItems)[index], selected);
}

// ---------------------------------------------------------------------------
// TComboBox

// The list a combo box drops down: a list box over the box's form, below
// the box (above when there is no room), that follows the mouse and holds
// the mouse while open. Living in the form, it never takes the activation
// from it.
class TComboDropDown : public TCustomListBox {
    VELMIRA_CLASS(TComboDropDown, TCustomListBox)

public:
    // The list holds copies of the combo's items but leaves the row height, the drawing of rows
    // and the closing to the combo, so the dropped rows look like the box itself.
    explicit TComboDropDown(TComboBox* combo) : TCustomListBox(combo), FCombo(combo)
    {
        // It holds the mouse from dropping down to closing, not per press.
        FControlStyle = {csOpaque};
        SetBorderStyle(bsNone);
        SetTabStop(false);
    }

    int32_t GetItemHeight() override { return FCombo->GetItemHeight(); }

protected:
    void Dispatch(TMessage& message) override
    {
        // When the mouse goes to another control, the list could no longer see a press outside
        // itself, so it closes without choosing. A message that names the list itself as the new
        // holder is no loss and is passed over.
        if ((message.Msg == WM_CAPTURECHANGED && message.LParam != PointerToParam(this)) ||
            message.Msg == CM_CANCELMODE)
            FCombo->CloseUp(false);
        TCustomListBox::Dispatch(message);
    }
    void Paint() override
    {
        TCustomListBox::Paint();
        GetCanvas()->GetBrush()->SetColor(clWindowFrame);
        GetCanvas()->FrameRect(GetClientRect());
    }
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override
    {
        // A press outside closes the list; on the scroll bar it scrolls.
        if (!GetClientRect().Contains(x, y)) {
            FCombo->CloseUp(false);
            // Returns without the inherited call, since the list is hidden by now and the press
            // was not meant for it.
            return;
        }
        if (button == mbLeft && HasScrollBar() && !ItemsArea().Contains(x, y))
            ScrollBarClick(y);
        // Skips the list box's own MouseDown, which would take the focus; the combo closes its
        // list when it loses the focus.
        TControl::MouseDown(button, shift, x, y);
    }
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override
    {
        // No button need be held: the highlight follows the mouse. The combo's own choice stays as
        // it is until the list closes with acceptance.
        if (const int32_t index = ItemAtPos(TPoint(x, y)); index >= 0 && index != GetItemIndex())
            SetItemIndex(index);
        TCustomListBox::MouseMove(shift, x, y);
    }
    void DrawItem(TCanvas& canvas, int32_t index, const TRect& row, bool selected) override
    {
        FCombo->DrawRow(canvas, index, row, selected ? TOwnerDrawState{odSelected} : TOwnerDrawState{});
    }
    void MouseUp(TMouseButton button, TShiftState, int32_t x, int32_t y) override
    {
        // A release on an item accepts it. A release elsewhere leaves the list open, which lets
        // the user press on the box, let go and then pick.
        if (const int32_t index = ItemAtPos(TPoint(x, y)); button == mbLeft && index >= 0) {
            SetItemIndex(index);
            FCombo->CloseUp(true);
        }
    }

private:
    TComboBox* FCombo;
};

VELMIRA_CLASS_INFO(TComboDropDown, table) {}

namespace {

constexpr int32_t ComboButtonWidth = 16;

} // namespace

TComboBox::TComboBox(TComponent* owner) : TCustomControl(owner), FItems(std::make_unique<TStringList>())
{
    // The dropped list takes the mouse on a press, so the box does not.
    FControlStyle = {csSetCaption, csDoubleClicks, csOpaque};
    SetBounds(0, 0, 145, 21);
    SetTabStop(true);
    SetColor(clWindow);
    FItems->OnChange = [this](TStringList*) {
        // As in the list box, the index keeps its number and an index past the end becomes -1. No
        // OnChange of the box is raised for this.
        FItemIndex = ClampIndex(FItemIndex, FItems->GetCount());
        Invalidate();
    };
}

TComboBox::~TComboBox()
{
    FItems->OnChange = nullptr;
}

void TComboBox::SetItemIndex(int32_t value)
{
    // Setting the index by code raises no OnChange; ChooseByUser adds it for choices made with
    // keys or mouse.
    FItemIndex = ClampIndex(value, FItems->GetCount());
    Invalidate();
}

QString TComboBox::GetText() const
{
    return FItemIndex >= 0 ? (*FItems)[FItemIndex] : QString();
}

void TComboBox::SetText(const QString& value)
{
    // The text is looked up, not stored: one that is not among the items leaves the box with no
    // choice and an empty text.
    SetItemIndex(FItems->IndexOf(value));
}

void TComboBox::SetStyle(TComboBoxStyle value)
{
    FStyle = value;
    Invalidate();
}

int32_t TComboBox::GetItemHeight()
{
    // An owner-drawn box has a set height, as its rows need not be lines of text; otherwise the
    // font decides.
    if (FStyle == csOwnerDrawFixed)
        return FItemHeight;
    GetCanvas()->SetFont(GetFont());
    return GetCanvas()->TextHeight(QStringLiteral("Wg"));
}

void TComboBox::SetItemHeight(int32_t value)
{
    // Zero or less is ignored, since the dropped list divides its height by this number.
    if (value > 0)
        FItemHeight = value;
}

void TComboBox::DrawRow(TCanvas& canvas, int32_t index, const TRect& row, TOwnerDrawState state)
{
    // The closed box is drawn through here too, and with nothing chosen its index is -1.
    // OnDrawItem then gets that -1 as well, so a handler must test the index before it looks up an
    // item.
    const QString text = index >= 0 ? (*FItems)[index] : QString();
    const bool selected = state.Contains(odSelected);
    if (FStyle != csOwnerDrawFixed || !OnDrawItem) {
        DrawListRow(canvas, row, text, selected, !state.Contains(odDisabled));
        return;
    }
    // The brush and font colours are ready before the handler runs, so it can fill and write in
    // the colours of the row's state. The clip keeps its drawing within the row.
    canvas.GetBrush()->SetStyle(bsSolid);
    canvas.GetBrush()->SetColor(selected ? clHighlight : clWindow);
    canvas.GetFont()->SetColor(state.Contains(odDisabled) ? clGrayText
                               : selected                ? clHighlightText
                                                         : clWindowText);
    canvas.SaveDC();
    canvas.IntersectClipRect(row);
    OnDrawItem(this, canvas, index, row, state);
    canvas.RestoreDC(-1);
}

void TComboBox::Change()
{
    if (OnChange)
        OnChange(this);
}

void TComboBox::ChooseByUser(int32_t index)
{
    // Choosing the item already chosen is no change and raises no event.
    if (index < 0 || index == FItemIndex)
        return;
    SetItemIndex(index);
    Change();
}

void TComboBox::SetDroppedDown(bool value)
{
    if (value == FDropped)
        return;
    if (!value) {
        CloseUp(false);
        return;
    }
    // Raised before the items are copied, so a handler can still fill or change them for this
    // opening.
    if (OnDropDown)
        OnDropDown(this);
    // Made at the first opening and then kept; closing merely hides it.
    if (!FList)
        FList = new TComboDropDown(this);
    FList->SetFont(GetFont());
    // The copying is one update, so the list need not react to each item added.
    FList->GetItems()->BeginUpdate();
    FList->GetItems()->Clear();
    for (int32_t i = 0; i < FItems->GetCount(); ++i)
        FList->GetItems()->Add((*FItems)[i]);
    FList->GetItems()->EndUpdate();
    TWinControl* host = GetParentForm(this);
    if (!host)
        throw EInvalidOperation(QStringLiteral("TComboBox.SetDroppedDown: the box is on no form"));
    // At least one row is shown, even with no items, and at most DropDownCount, which must itself
    // be 1 or more for clamp to be valid.
    const int32_t rows = std::clamp(FItems->GetCount(), 1, FDropDownCount);
    // Two pixels more than the rows, for the frame drawn at the top and bottom: 8 rows of 13 give
    // 106. It also means that a list with no more items than rows needs no scroll bar.
    const int32_t height = rows * FList->GetItemHeight() + 2;
    TPoint corner = host->ScreenToClient(ClientToScreen(TPoint(0, GetHeight())));
    // Goes above just when there is no room below and enough above. In a form 300 high a list of
    // 106 under a box whose bottom is at 250 would end at 356; above a box 21 high it starts at
    // 250 - 21 - 106 = 123.
    if (corner.Y + height > host->GetClientHeight() && corner.Y - GetHeight() - height >= 0)
        corner.Y -= GetHeight() + height;
    FList->SetParent(host);
    FList->SetBounds(corner.X, corner.Y, GetWidth(), height);
    // After the bounds are set, since bringing the chosen item into sight depends on how many rows
    // fit.
    FList->SetItemIndex(FItemIndex);
    FDropped = true;
    FList->Show();
    FList->BringToFront();
    // With the capture, presses anywhere else also reach the list, which is how it learns that it
    // should close.
    FList->SetMouseCapture(true);
    Invalidate();
}

void TComboBox::CloseUp(bool accept)
{
    if (!FDropped)
        return;
    // Cleared first: giving up the capture sends the list a message that calls CloseUp again, and
    // the test above then stops the second call.
    FDropped = false;
    if (FList->GetMouseCapture())
        FList->SetMouseCapture(false);
    FList->Hide();
    Invalidate();
    // The choice is passed on last, so an OnChange handler finds the list closed. The hidden list
    // still has its index.
    if (accept)
        ChooseByUser(FList->GetItemIndex());
}

void TComboBox::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_GETDLGCODE:
        // While the list is down, Enter and Escape are the list's.
        message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (FDropped ? DLGC_WANTALLKEYS : 0);
        return;
    case WM_KILLFOCUS:
    case CM_CANCELMODE:
        // Leaving the box gives up the highlighted item; it is taken over on Enter or a release of
        // the mouse on it.
        CloseUp(false);
        Invalidate();
        break;
    case WM_SETFOCUS:
    case CM_ENABLEDCHANGED:
        Invalidate();
        break;
    default:
        break;
    }
    TCustomControl::Dispatch(message);
}

void TComboBox::KeyDown(uint16_t& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    // F4, or Alt with Up or Down, opens and closes the list. Tested before the rest, so that these
    // arrows do not also move the choice.
    if (key == VK_F4 || ((key == VK_DOWN || key == VK_UP) && shift.Contains(ssAlt))) {
        SetDroppedDown(!FDropped);
        return;
    }
    if (FDropped) {
        if (key == VK_RETURN || key == VK_ESCAPE) {
            CloseUp(key == VK_RETURN);
            return;
        }
        // While the list is open, other keys move the highlight in the list and leave the box's
        // choice alone until Enter.
        FList->Perform(WM_KEYDOWN, key, 0);
        return;
    }
    const int32_t last = FItems->GetCount() - 1;
    switch (key) {
    case VK_UP:
        ChooseByUser(std::max(0, FItemIndex - 1));
        break;
    case VK_DOWN:
        ChooseByUser(std::min(last, FItemIndex + 1));
        break;
    case VK_HOME:
        ChooseByUser(last >= 0 ? 0 : -1);
        break;
    case VK_END:
        ChooseByUser(last);
        break;
    default:
        break;
    }
}

void TComboBox::KeyPress(QChar& key)
{
    TCustomControl::KeyPress(key);
    if (!key.isPrint())
        return;
    // In an open list the search goes on from the highlighted item and moves the highlight; in a
    // closed box it goes on from the chosen item and changes the choice, with its event.
    const int32_t found = NextStartingWith(*FItems, FDropped ? FList->GetItemIndex() : FItemIndex, key);
    if (FDropped)
        FList->SetItemIndex(found);
    else
        ChooseByUser(found);
}

void TComboBox::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (button == mbLeft) {
        // The focus comes before the opening: the box closes its list on losing the focus, so it
        // should have it while the list is down.
        if (CanFocus() && !Focused())
            SetFocus();
        SetDroppedDown(!FDropped);
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TComboBox::Paint()
{
    TCanvas& canvas = *GetCanvas();
    TRect client = GetClientRect();
    canvas.GetBrush()->SetColor(GetColor());
    canvas.FillRect(client);
    // BF_ADJUST shrinks the rectangle to the inside of the edge, and the button and the face are
    // placed in what remains.
    DrawEdge(canvas, client, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    TRect button(client.Right - ComboButtonWidth, client.Top, client.Right, client.Bottom);
    DrawFrameControl(canvas, button, DFC_SCROLL,
                     DFCS_SCROLLCOMBOBOX | (FDropped ? DFCS_PUSHED | DFCS_FLAT : 0u) |
                         (GetEnabled() ? 0u : DFCS_INACTIVE));
    TRect face(client.Left + 1, client.Top + 1, button.Left - 1, client.Bottom - 1);
    canvas.SetFont(GetFont());
    // While the list is down, the highlight is shown there and the box is drawn plain, so that
    // there are not two at once.
    const bool highlighted = Focused() && !FDropped;
    TOwnerDrawState state{odComboBoxEdit};
    if (highlighted)
        state += TOwnerDrawState{odSelected, odFocused};
    if (!GetEnabled())
        state += TOwnerDrawState{odDisabled};
    DrawRow(canvas, FItemIndex, face, state);
    if (highlighted)
        canvas.DrawFocusRect(face);
}

VELMIRA_CLASS_INFO(TCustomListBox, table) {}

VELMIRA_CLASS_INFO(TListBox, table) {}

VELMIRA_CLASS_INFO(TComboBox, table)
{
    table.Property("DropDownCount", &TComboBox::GetDropDownCount, &TComboBox::SetDropDownCount).Default(8);
    table.Property("Style", &TComboBox::GetStyle, &TComboBox::SetStyle).Default(csDropDownList);
    table.Property("OnChange", &TComboBox::OnChange, &TComboBox::OnChange);
}

// ---------------------------------------------------------------------------
// TCustomMemo

namespace {

// Whether pos falls between the CR and the LF of one break, where no caret belongs.
bool InsideBreak(const QString& text, int32_t pos)
{
    // In "a", CR, LF, "b" the position 2 is inside: the break that starts at 1 is 2 units long.
    // Position 0 asks about -1, so MemoBreakLength has to accept places outside the text.
    return MemoBreakLength(text, pos - 1) == 2;
}

} // namespace

TCustomMemo::TCustomMemo(TComponent* owner) : TCustomEdit(owner), FLines(std::make_unique<TStringList>())
{
    SetBounds(0, 0, 185, 89);
    SetAutoSelect(false);
    // Many lines: the height is the user's.
    SetAutoSize(false);
    FLines->OnChange = [this](TStringList*) {
        // The memo's text and its Lines each follow the other. FSyncing marks a change that comes
        // from Lines, so that Change does not empty the very list the text is being taken from.
        if (FSyncing)
            return;
        FSyncing = true;
        QString text = FLines->GetText();
        // The list's text may end in a break after its last line; the memo's text has none there.
        // "a" and "b" as "a\nb\n" become "a\nb", without an empty third line.
        text.chop(text.endsWith(QLatin1Char('\n')) ? 1 : 0);
        SetText(text);
        FSyncing = false;
        // What the text was set from is what Lines holds.
        FLinesStale = false;
    };
}

TCustomMemo::~TCustomMemo()
{
    FLines->OnChange = nullptr;
}

TStringList* TCustomMemo::GetLines() const
{
    // The lines are split when someone asks for them, not at each key. A caller should come
    // through here every time: a pointer kept across a change of the text leads to a list that is
    // empty until the next call. The memo keeps the ownership.
    if (FLinesStale) {
        SetLinesQuietly(GetEditText());
        FLinesStale = false;
    }
    return FLines.get();
}

void TCustomMemo::SetLinesQuietly(const QString& text) const
{
    // The handlers are taken off while the list is filled, or its OnChange would send the text
    // straight back into the memo. They are set to null as well, since a moved-from handler is not
    // sure to be empty.
    TStringListNotifyEvent changing = std::move(FLines->OnChanging);
    TStringListNotifyEvent change = std::move(FLines->OnChange);
    FLines->OnChanging = nullptr;
    FLines->OnChange = nullptr;
    // Puts the handlers back on leaving, also when SetText throws.
    const auto restore = qScopeGuard([&] {
        FLines->OnChanging = std::move(changing);
        FLines->OnChange = std::move(change);
    });
    FLines->SetText(text);
}

void TCustomMemo::SetWordWrap(bool value)
{
    FWordWrap = value;
    FScrollX = 0;
    ScrollToCaret();
    Invalidate();
}

void TCustomMemo::SetScrollBars(TScrollStyle value)
{
    FScrollBars = value;
    ScrollToCaret();
    Invalidate();
}

void TCustomMemo::SetTopRow(int32_t value)
{
    const auto rows = static_cast<int32_t>(Rows().size());
    FTopRow = std::max(0, std::min(value, rows - VisibleRows()));
    Invalidate();
}

TPoint TCustomMemo::GetCaretPos()
{
    const QString text = GetEditText();
    int32_t line = 0;
    int32_t lineStart = 0;
    for (int32_t pos = 0; pos < GetCaret();) {
        const int32_t length = MemoBreakLength(text, pos);
        if (length == 0) {
            ++pos;
            continue;
        }
        pos += length;
        ++line;
        lineStart = pos;
    }
    return TPoint(GetCaret() - lineStart, line);
}

void TCustomMemo::Change()
{
    // Done before the inherited Change raises OnChange, so a handler that reads Lines there gets
    // the new text split.
    if (!FSyncing) {
        // Emptied now rather than split: lines of the old text would hold a
        // second copy of it until someone asks for them.
        SetLinesQuietly(QString());
        FLinesStale = true;
    }
    ScrollToCaret();
    TCustomEdit::Change();
}

int32_t TCustomMemo::LineHeight()
{
    GetCanvas()->SetFont(GetFont());
    return GetCanvas()->TextHeight(QStringLiteral("Wg"));
}

TRect TCustomMemo::RowsArea()
{
    TRect area = BorderedArea();
    if (HasVertBar())
        area.Right -= ScrollBarWidth;
    if (HasHorzBar())
        area.Bottom -= ScrollBarWidth;
    // The bars are taken off first and then one pixel at each side, so text stays clear of the
    // border and of the vertical bar.
    InflateRect(area, -1, 0);
    return area;
}

TRect TCustomMemo::VertBar()
{
    const TRect area = BorderedArea();
    // Where both bars are shown, each stops short of the corner they would share, and Paint fills
    // that square.
    return TRect(area.Right - ScrollBarWidth, area.Top, area.Right,
                 area.Bottom - (HasHorzBar() ? ScrollBarWidth : 0));
}

TRect TCustomMemo::HorzBar()
{
    const TRect area = BorderedArea();
    return TRect(area.Left, area.Bottom - ScrollBarWidth, area.Right - (HasVertBar() ? ScrollBarWidth : 0),
                 area.Bottom);
}

int32_t TCustomMemo::VisibleRows()
{
    return std::max(1, RowsArea().Height() / LineHeight());
}

std::vector<int32_t> TCustomMemo::RowAdvances(const QString& text)
{
    GetCanvas()->SetFont(GetFont());
    // Tabs are measured from the start of the row, so callers pass the row's text from its
    // beginning and not a piece from its middle.
    return GetCanvas()->TabbedAdvances(text, {}, 0, 0);
}

const std::vector<TCustomMemo::TRow>& TCustomMemo::Rows()
{
    // Laid out again only when the text, the width, the wrap or the font
    // changed: a long text is measured once, not at every paint and key.
    const QString text = ShownText();
    // One pixel less than the area, so the caret behind a full row still has a place.
    const int32_t width = std::max(1, RowsArea().Width() - 1);
    GetCanvas()->SetFont(GetFont());
    std::shared_ptr<const TFontInstance> font = GetCanvas()->GetFont()->Instance();
    TRowLayout& layout = FRowLayout;
    // The text is compared by its shared data, not letter by letter. The layout holds its own
    // reference to that data, so a text changed afterwards has to live elsewhere and is noticed. A
    // password text is built anew on each call and so is laid out each time.
    if (layout.Rows.empty() || !layout.Text.isSharedWith(text) || layout.Text.size() != text.size() ||
        layout.Width != width || layout.WordWrap != FWordWrap || layout.Font != font) {
        // The platform's edit control sets a tab stop every 8 average character widths.
        const int32_t tabInterval = 8 * font->TextMetric().tmAveCharWidth;
        layout.Rows = MemoRows(text, FWordWrap, width, tabInterval,
                               [&font](char32_t codePoint) { return font->CharAdvance(codePoint); });
        layout.Text = text;
        layout.Width = width;
        layout.WordWrap = FWordWrap;
        layout.Font = std::move(font);
    }
    // The reference is good until the next layout: a caller must not change the text, the font or
    // the width while it still uses the rows.
    return layout.Rows;
}

int32_t TCustomMemo::RowOf(const std::vector<TRow>& rows, int32_t pos) const
{
    // The last row starting at or before pos; rows come in the text's order.
    const auto after =
        std::upper_bound(rows.begin(), rows.end(), pos, [](int32_t at, const TRow& row) { return at < row.Start; });
    // With rows starting at 0, 5 and 9, position 4 is in row 0 and position 5 in row 1: a place
    // where a row was wrapped belongs to the row below.
    return static_cast<int32_t>(std::max<std::ptrdiff_t>(0, after - rows.begin() - 1));
}

int32_t TCustomMemo::RowWidth(const TRow& row, int32_t length)
{
    const std::vector<int32_t> advances = RowAdvances(ShownText().mid(row.Start, row.Length));
    // The length is clamped to the row, so a caret that stands past the row's units gets the row's
    // full width.
    const auto end = advances.begin() + std::clamp<std::ptrdiff_t>(length, 0, std::ssize(advances));
    return std::accumulate(advances.begin(), end, 0);
}

int32_t TCustomMemo::WidestRow(const std::vector<TRow>& rows)
{
    int32_t widest = 0;
    // Measures each row again, which takes time in a long text; it is called where a horizontal
    // bar is drawn or pressed.
    for (const TRow& row : rows)
        widest = std::max(widest, RowWidth(row, row.Length));
    return widest;
}

int32_t TCustomMemo::NearestInRow(const TRow& row, int32_t x)
{
    const std::vector<int32_t> advances = RowAdvances(ShownText().mid(row.Start, row.Length));
    int32_t edge = 0;
    for (size_t i = 0; i < advances.size(); ++i) {
        // A point in the left half of a character gives the place before it. With three advances
        // of 6 an x of 8 passes the first, whose middle is 3, and stops at the second, whose
        // middle is 9: place 1.
        if (x < edge + advances[i] / 2)
            return row.Start + static_cast<int32_t>(i);
        edge += advances[i];
    }
    // A wrapped row's end is the next row's start: stay before its break space.
    const QString text = GetEditText();
    const int32_t end = row.Start + row.Length;
    // "one two" wrapped after the space has a first row of 4 units. Its end, 4, is also the start
    // of the next row and the caret would show there, so the result is 3. A row ended by a break,
    // or by the end of the text, keeps its real end.
    const bool wrapped =
        end > row.Start && end < text.size() && text[end - 1] == u' ' && MemoBreakLength(text, end) == 0;
    return wrapped ? end - 1 : end;
}

int32_t TCustomMemo::PosAt(int32_t x, int32_t y)
{
    const std::vector<TRow>& rows = Rows();
    const TRect area = RowsArea();
    // A point above the first row or below the last is taken to that row, so dragging past the
    // edge still finds a place.
    const int32_t row = std::clamp(FTopRow + (y - area.Top) / LineHeight(), 0, static_cast<int32_t>(rows.size()) - 1);
    const TRow& found = rows[static_cast<size_t>(row)];
    // Turns the x of the control into one from the row's start by undoing what Paint adds: the
    // area's left edge, the scroll and the indent.
    return NearestInRow(found, x - area.Left + FScrollX - RowIndent(found));
}

int32_t TCustomMemo::RowIndent(const TRow& row)
{
    if (!FWordWrap || GetAlignment() == taLeftJustify)
        return 0;
    // A wrapped row's break space stands outside the text being aligned.
    const QString text = GetEditText();
    int32_t length = row.Length;
    while (length > 0 && text[row.Start + length - 1] == u' ')
        --length;
    // In an area 100 wide a row of 40, its last spaces not counted, is moved by 30 when centred
    // and by 60 when right-aligned. A row wider than the area starts at the left.
    const int32_t room = RowsArea().Width() - RowWidth(row, length);
    return std::max(0, GetAlignment() == taCenter ? room / 2 : room);
}

void TCustomMemo::ScrollToCaret()
{
    const std::vector<TRow>& rows = Rows();
    const int32_t row = RowOf(rows, GetCaret());
    const int32_t visible = VisibleRows();
    if (row < FTopRow)
        FTopRow = row;
    else if (row >= FTopRow + visible)
        FTopRow = row - visible + 1;
    // After rows were deleted the top may lie too far down; this brings it back so the last rows
    // fill the area.
    FTopRow = std::max(0, std::min(FTopRow, static_cast<int32_t>(rows.size()) - visible));
    // Wrapped rows fit the width, so a sideways scroll left from before would just hide their
    // beginnings.
    if (FWordWrap) {
        FScrollX = 0;
        return;
    }
    const TRow& current = rows[static_cast<size_t>(row)];
    const int32_t caretX = RowWidth(current, GetCaret() - current.Start);
    const int32_t room = std::max(1, RowsArea().Width() - 1);
    if (caretX - FScrollX > room)
        FScrollX = caretX - room;
    if (caretX < FScrollX)
        FScrollX = caretX;
}

void TCustomMemo::MoveRows(int32_t delta, bool extend)
{
    const std::vector<TRow>& rows = Rows();
    const int32_t row = RowOf(rows, GetCaret());
    const TRow& current = rows[static_cast<size_t>(row)];
    // The caret keeps its distance from the row's start, not its count of characters, since
    // letters differ in width. The target row is clamped, so a page past either end stops at the
    // first or last row.
    const int32_t x = RowWidth(current, GetCaret() - current.Start);
    const int32_t target = std::clamp(row + delta, 0, static_cast<int32_t>(rows.size()) - 1);
    const int32_t pos = NearestInRow(rows[static_cast<size_t>(target)], x);
    SetCaret(pos, extend ? GetAnchor() : pos);
}

void TCustomMemo::Dispatch(TMessage& message)
{
    if (message.Msg == WM_GETDLGCODE) {
        // The inherited answer is written to Result first and then added to. Asking for all keys
        // brings Enter to the memo, where it would otherwise go to the form's active button.
        TCustomEdit::Dispatch(message);
        if (FWantReturns)
            message.Result |= DLGC_WANTALLKEYS;
        return;
    }
    // A new size changes how many rows fit and how wide they are, so the caret may have gone out
    // of sight.
    if (message.Msg == WM_SIZE)
        ScrollToCaret();
    TCustomEdit::Dispatch(message);
}

void TCustomMemo::KeyDown(uint16_t& key, TShiftState shift)
{
    // Up, Down, the page keys and plain Home and End go by rows and are handled below; the rest is
    // the edit's. With Ctrl, Home and End mean the whole text, which is what the edit does for
    // them without Ctrl.
    if (key != VK_UP && key != VK_DOWN && key != VK_PRIOR && key != VK_NEXT &&
        ((key != VK_HOME && key != VK_END) || shift.Contains(ssCtrl))) {
        if ((key == VK_HOME || key == VK_END) && shift.Contains(ssCtrl))
            shift.Exclude(ssCtrl);
        TCustomEdit::KeyDown(key, shift);
        // A CR LF pair is one step for the arrows.
        if ((key == VK_LEFT || key == VK_RIGHT) && InsideBreak(GetEditText(), GetCaret())) {
            // The edit moves one unit at a time and may stop between CR and LF, so one more step
            // is made the same way: in "a", CR, LF, "b" Right goes from 1 to 2 and on to 3. With
            // Shift the anchor stays.
            const int32_t pos = GetCaret() + (key == VK_LEFT ? -1 : 1);
            SetCaret(pos, shift.Contains(ssShift) ? GetAnchor() : pos);
        }
        return;
    }
    // Goes past the edit's KeyDown to the base class, or Home and End would also move the caret
    // through the whole text.
    TCustomControl::KeyDown(key, shift);
    const bool extend = shift.Contains(ssShift);
    const int32_t page = std::max(1, VisibleRows() - 1);
    switch (key) {
    case VK_UP:
        MoveRows(-1, extend);
        break;
    case VK_DOWN:
        MoveRows(1, extend);
        break;
    case VK_PRIOR:
        MoveRows(-page, extend);
        break;
    case VK_NEXT:
        MoveRows(page, extend);
        break;
    case VK_HOME:
    case VK_END: {
        const std::vector<TRow>& rows = Rows();
        const TRow& row = rows[static_cast<size_t>(RowOf(rows, GetCaret()))];
        // An x beyond the width of a row gives its end, which for a wrapped row is the place
        // before its last space.
        const int32_t pos = key == VK_HOME ? row.Start : NearestInRow(row, INT32_MAX / 2);
        SetCaret(pos, extend ? GetAnchor() : pos);
        break;
    }
    default:
        break;
    }
}

void TCustomMemo::KeyPress(QChar& key)
{
    if (key != QChar(u'\r')) {
        TCustomEdit::KeyPress(key);
        return;
    }
    TCustomControl::KeyPress(key);
    // Enter is below 32, and the edit's KeyPress would drop it. It is tested again because the
    // inherited call may have changed the key. A break typed here is a single LF. RefusesTyping
    // comes last, so there is no beep when the memo does not want Enter at all.
    if (key == QChar(u'\r') && FWantReturns && !RefusesTyping(GetReadOnly()))
        InsertChar(QChar(u'\n'));
}

void TCustomMemo::DeleteChars(bool backward)
{
    // A CR LF pair goes as one break.
    const int32_t caret = GetCaret();
    // Selects both units, and the edit then deletes the selection: in "a", CR, LF, "b" Backspace
    // at 3 selects from 1 to 3. Near the start caret - 2 is negative, another place where
    // MemoBreakLength is asked about a position outside the text.
    if (!GetReadOnly() && GetSelLength() == 0 && MemoBreakLength(GetEditText(), backward ? caret - 2 : caret) == 2)
        SetCaret(caret + (backward ? -2 : 2), caret);
    TCustomEdit::DeleteChars(backward);
}

void TCustomMemo::PasteText(const QString& text)
{
    QString pasted = text;
    // Line breaks stay, unlike in a one-line box, but without their CR, so a pasted break is one
    // unit like a typed one. It is done before the cut, so that the CRs take up none of the room.
    pasted.remove(QLatin1Char('\r'));
    CutToRoom(pasted, *this, GetEditText(), GetSelStart(), GetSelLength());
    SetModified(true);
    SetSelText(pasted);
}

void TCustomMemo::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    const bool onVert = HasVertBar() && VertBar().Contains(x, y);
    const bool onHorz = HasHorzBar() && HorzBar().Contains(x, y);
    // Away from the bars, or with another button, the press is the edit's, which places the caret.
    // A press on a bar scrolls and leaves caret and selection alone.
    if (button != mbLeft || (!onVert && !onHorz)) {
        TCustomEdit::MouseDown(button, shift, x, y);
        return;
    }
    if (CanFocus() && !Focused())
        SetFocus();
    if (onVert) {
        SetTopRow(FTopRow + ScrollBarStep(VertBar(), true, TPoint(x, y), 1, std::max(1, VisibleRows() - 1)));
    } else {
        const int32_t room = RowsArea().Width();
        // An arrow moves 8 pixels, the track half the width. The furthest scroll leaves one pixel
        // for the caret behind the widest row: 300 wide in a room of 200 stops at 101.
        FScrollX = std::clamp(FScrollX + ScrollBarStep(HorzBar(), false, TPoint(x, y), 8, room / 2), 0,
                              std::max(0, WidestRow(Rows()) - room + 1));
        Invalidate();
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

bool TCustomMemo::DoMouseWheel(TShiftState shift, int32_t wheelDelta, const TPoint& mousePos)
{
    if (TCustomEdit::DoMouseWheel(shift, wheelDelta, mousePos))
        return true;
    SetTopRow(FTopRow - wheelDelta / 120 * 3);
    return true;
}

void TCustomMemo::Paint()
{
    TCanvas& canvas = *GetCanvas();
    TRect client = GetClientRect();
    canvas.GetBrush()->SetColor(GetColor());
    canvas.FillRect(client);
    if (GetBorderStyle() == bsSingle)
        DrawEdge(canvas, client, EDGE_SUNKEN, BF_RECT);
    const std::vector<TRow>& rows = Rows();
    const TRect area = RowsArea();
    const int32_t lineHeight = LineHeight();
    const QString shown = ShownText();
    const int32_t selStart = GetSelStart();
    const int32_t selEnd = selStart + GetSelLength();
    const int32_t left = area.Left - FScrollX;
    canvas.SaveDC();
    canvas.IntersectClipRect(area);
    // Set again before the rows are drawn, so they use the memo's own font whatever the canvas
    // held.
    canvas.SetFont(GetFont());
    for (size_t i = static_cast<size_t>(FTopRow); i < rows.size(); ++i) {
        const int32_t top = area.Top + (static_cast<int32_t>(i) - FTopRow) * lineHeight;
        if (top >= area.Bottom)
            break;
        const TRow& row = rows[i];
        const int32_t rowLeft = left + RowIndent(row);
        canvas.GetBrush()->SetStyle(bsClear);
        canvas.GetFont()->SetColor(GetEnabled() ? GetFont()->GetColor() : clGrayText);
        // Tab stops count from the row's left edge.
        canvas.TabbedTextOut(rowLeft, top, shown.mid(row.Start, row.Length), {}, rowLeft);
        // The part of the selection that falls in this row: 3 to 12 in a row of 4 units starting
        // at 5 gives 5 to 9. If the two do not meet, `from` is not below `to` and there is no
        // band.
        const int32_t from = std::max(selStart, row.Start);
        const int32_t to = std::min(selEnd, row.Start + row.Length);
        if (Focused() && from < to) {
            const TRect band(rowLeft + RowWidth(row, from - row.Start), top, rowLeft + RowWidth(row, to - row.Start),
                             top + lineHeight);
            canvas.GetBrush()->SetColor(clHighlight);
            canvas.FillRect(band);
            canvas.GetBrush()->SetStyle(bsClear);
            canvas.GetFont()->SetColor(clHighlightText);
            // The selected part starts in the middle of the row, but its tabs still count from
            // rowLeft; counted from the band they would put the highlighted text beside the plain
            // one.
            canvas.TabbedTextOut(band.Left, top, shown.mid(from, to - from), {}, rowLeft);
        }
    }
    if (Focused()) {
        const int32_t index = RowOf(rows, GetCaret());
        const TRow& row = rows[static_cast<size_t>(index)];
        // The same sum as for the rows, with scroll and indent, so the caret stands on the
        // boundary of the character drawn.
        const int32_t x = left + RowIndent(row) + RowWidth(row, GetCaret() - row.Start);
        const int32_t top = area.Top + (index - FTopRow) * lineHeight;
        canvas.GetBrush()->SetColor(clWindowText);
        canvas.FillRect(TRect(x, top, x + 1, top + lineHeight));
    }
    canvas.RestoreDC(-1);
    // The bars lie outside the rows' area, so they are drawn once its clip is gone.
    if (HasVertBar())
        PaintScrollBar(canvas, VertBar(), true, FTopRow, VisibleRows(), static_cast<int32_t>(rows.size()));
    if (HasHorzBar())
        PaintScrollBar(canvas, HorzBar(), false, FScrollX, area.Width(), WidestRow(rows) + 1);
    if (HasVertBar() && HasHorzBar()) {
        canvas.GetBrush()->SetColor(clBtnFace);
        canvas.FillRect(TRect(VertBar().Left, HorzBar().Top, VertBar().Right, HorzBar().Bottom));
    }
}

VELMIRA_CLASS_INFO(TCustomMemo, table)
{
    table.Property("WordWrap", &TCustomMemo::GetWordWrap, &TCustomMemo::SetWordWrap).Default(true);
    table.Property("ScrollBars", &TCustomMemo::GetScrollBars, &TCustomMemo::SetScrollBars).Default(ssNone);
    table.Property("WantReturns", &TCustomMemo::GetWantReturns, &TCustomMemo::SetWantReturns).Default(true);
}

VELMIRA_CLASS_INFO(TMemo, table) {}
