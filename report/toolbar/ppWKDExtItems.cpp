/*
 * Implements a toolbar item that holds a text and the viewer that shows it as a box and edits it
 * in place. Text changes go through SetTextEx, which adjusts the value, stores it and signals the
 * change. Executing the viewer runs EditInPlace, which puts a temporary edit control over the box
 * and stays in RunEditLoop until a key, a click, a loss of focus or a disabled item ends it.
 * FEditControlStatus carries the reason out of the loop, and it decides whether the text is kept,
 * the menu closes or the selection moves on.
 */
#include "report/toolbar/ppWKDExtItems.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/TextDraw.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Forms.h"
#include "platform/ui/InputQueue.h"
#include "report/toolbar/ppWKDCommon.h"

#include <memory>

namespace {

constexpr uint16_t VK_KANJI = 0x19;

bool IsButtonMessage(uint32_t msg)
{
    // Mouse moves and the wheel lie outside both ranges, so they don't end an edit when they
    // happen away from the box.
    return (msg >= WM_LBUTTONDOWN && msg <= WM_MBUTTONDBLCLK) || (msg >= WM_NCLBUTTONDOWN && msg <= 0x00A9);
}

// Alt with a keypad digit types a character.
bool PassesWithAlt(uint16_t key)
{
    // Alt itself has to pass: its own press arrives as WM_SYSKEYDOWN and would otherwise end the
    // edit before a digit could follow.
    return key == VK_MENU || key == VK_SHIFT || key == VK_KANJI || (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9);
}

} // namespace

VELMIRA_CLASS_INFO(TppWKEditItem, table)
{
    table.Property("CharCase", &TppWKEditItem::GetCharCase, &TppWKEditItem::SetCharCase).Default(ecNormal);
    table.Property("EditCaption", &TppWKEditItem::GetEditCaption, &TppWKEditItem::SetEditCaption);
    table.Property("EditWidth", &TppWKEditItem::GetEditWidth, &TppWKEditItem::SetEditWidth).Default(64);
    table.Property("ExtendedAccept", &TppWKEditItem::GetExtendedAccept, &TppWKEditItem::SetExtendedAccept)
        .Default(false);
    table.Property("MaxLength", &TppWKEditItem::GetMaxLength, &TppWKEditItem::SetMaxLength).Default(0);
    table.Property("Text", &TppWKEditItem::GetText, &TppWKEditItem::SetText);
    table.Property("EditOptions", &TppWKEditItem::GetEditOptions, &TppWKEditItem::SetEditOptions)
        .Default(TppWKEditItemOptions{});
    table.Property("OnAcceptText", &TppWKEditItem::OnAcceptText, &TppWKEditItem::OnAcceptText);
    table.Property("OnBeginEdit", &TppWKEditItem::OnBeginEdit, &TppWKEditItem::OnBeginEdit);
    table.Property("OnSelect", &TppWKEditItem::OnSelect, &TppWKEditItem::OnSelect);
}

VELMIRA_CLASS_INFO(TppWKEditItemViewer, table)
{
    (void)table;
}

TppWKEditItem::TppWKEditItem(TComponent* owner) : TppWKCustomItem(owner) {}

void TppWKEditItem::SetCharCase(TEditCharCase value)
{
    if (FCharCase == value)
        return;
    FCharCase = value;
    // Sends the present text through the new case rule. The recased text replaces the old one, so
    // going back to ecNormal does not bring the former letters back.
    SetTextEx(FText, ppWKTextByCode);
}

void TppWKEditItem::SetEditCaption(const QString& value)
{
    if (FEditCaption == value)
        return;
    FEditCaption = value;
    SignalChange(true);
}

void TppWKEditItem::SetEditOptions(const TppWKEditItemOptions& value)
{
    if (FEditOptions == value)
        return;
    FEditOptions = value;
    SignalChange(true);
}

void TppWKEditItem::SetEditWidth(int32_t value)
{
    if (FEditWidth == value)
        return;
    FEditWidth = value;
    SignalChange(true);
}

void TppWKEditItem::SetMaxLength(int32_t value)
{
    if (FMaxLength == value)
        return;
    FMaxLength = value;
    // MeasureItem does not use the limit, unlike the width and the caption. A text already stored
    // is not cut here; the limit is handed to the edit control when an edit begins.
    SignalChange(false);
}

void TppWKEditItem::SetTextEx(QString value, int32_t reason)
{
    // Adjusting comes before the comparison, so with ecUpperCase a new "abc" over a stored "ABC"
    // counts as no change and signals nothing.
    AdjustNewText(FText, value, reason);
    if (value == FText)
        return;
    FText = value;
    SignalChange(false);
    TextWasChanged(reason);
}

bool TppWKEditItem::ShowsBoxIn(const TppWKView* view) const
{
    // CreateItemViewer and ViewerNeedsRecreate both ask this, which keeps the viewer that is made
    // and the viewer that is expected in agreement.
    return FEditOptions.Contains(wkoUseEditWhenVertical) || view->GetOrientation() != wkvoVertical;
}

std::unique_ptr<TppWKItemViewer> TppWKEditItem::CreateItemViewer(TppWKView* view, int32_t groupLevel)
{
    return ShowsBoxIn(view) ? CreateEditViewer(view, groupLevel) : CreateButtonViewer(view, groupLevel);
}

bool TppWKEditItem::ViewerNeedsRecreate(TppWKItemViewer* viewer)
{
    // True when the kind of viewer no longer fits the view's orientation or the options. A viewer
    // from CreateEditViewer must derive from TppWKEditItemViewer, or it would be reported as unfit
    // each time a box is wanted.
    return ShowsBoxIn(viewer->GetView()) != (dynamic_cast<TppWKEditItemViewer*>(viewer) != nullptr);
}

std::unique_ptr<TppWKItemViewer> TppWKEditItem::CreateEditViewer(TppWKView* view, int32_t groupLevel)
{
    return std::make_unique<TppWKEditItemViewer>(view, this, groupLevel);
}

std::unique_ptr<TppWKItemViewer> TppWKEditItem::CreateButtonViewer(TppWKView* view, int32_t groupLevel)
{
    return TppWKCustomItem::CreateItemViewer(view, groupLevel);
}

bool TppWKEditItem::ConfirmText(QString& newText)
{
    bool accept = true;
    if (OnAcceptText)
        OnAcceptText(this, newText, accept);
    // Without a handler the text is accepted as it is. A handler may also rewrite newText, and the
    // callers store the rewritten text.
    return accept;
}

void TppWKEditItem::EditBegun(TppWKEditItemViewer* viewer)
{
    // Runs while the edit control exists but is still hidden and without focus, so a handler can
    // set it up before it appears.
    if (OnBeginEdit)
        OnBeginEdit(this, viewer, viewer->GetEditControl());
}

void TppWKEditItem::AdjustNewText(const QString&, QString& newText, int32_t)
{
    if (FCharCase == ecUpperCase)
        newText = AnsiUpperCase(newText);
    else if (FCharCase == ecLowerCase)
        newText = AnsiLowerCase(newText);
}

void TppWKEditItem::TextWasChanged(int32_t) {}

// ---------------------------------------------------------------------------
// The viewer

void TppWKEditItemViewer::MeasureItem(TCanvas& canvas, int32_t& width, int32_t& height)
{
    canvas.SetFont(GetView()->GetFont());
    const int32_t textHeight = canvas.TextHeight(QStringLiteral("Wg"));
    width = EditItem()->GetEditWidth();
    height = textHeight;
    const QString& caption = EditItem()->GetEditCaption();
    if (!IsToolbarStyle() && !caption.isEmpty()) {
        // The 10 pixels are the spacing around the caption, and PaintItem and GetBoxRect count the
        // same amount.
        width += TextWidthOf(canvas, caption, true) + 10;
        height += (textHeight + 3) / 4;
    }
    // Leaves room for the frame around the text. With a text height of 13 and a caption, the
    // height so far is 13 + 4 = 17, and this raises it to 20.
    height = std::max(height, textHeight + 7);
}

void TppWKEditItemViewer::GetBoxRect(TRect& rect)
{
    rect = GetBoundsRect();
    const QString& caption = EditItem()->GetEditCaption();
    if (!GetView()->IsToolbar() && !caption.isEmpty()) {
        // No canvas is passed in here, so a one-pixel bitmap lends one for measuring the caption
        // in the view's font.
        TBitmap measure;
        measure.SetSize(1, 1);
        TCanvas& canvas = *measure.GetCanvas();
        canvas.SetFont(GetView()->GetFont());
        rect.Left += TextWidthOf(canvas, caption, true) + 10;
    }
}

std::unique_ptr<TCustomEdit> TppWKEditItemViewer::CreateEditor()
{
    return std::make_unique<TEdit>(nullptr);
}

void TppWKEditItemViewer::CursorAt(const TPoint& point, TCursor& cursor)
{
    TRect box;
    GetBoxRect(box);
    // The box comes in the view's coordinates while the point counts from the item's own corner,
    // so the box is shifted to match.
    OffsetRect(box, -GetBoundsRect().Left, -GetBoundsRect().Top);
    if (GetItem()->GetEnabled() && box.Contains(point.X, point.Y))
        cursor = crIBeam;
}

void TppWKEditItemViewer::ExecuteFromPointer(int32_t x, int32_t y)
{
    TppWKView* view = GetView();
    if (GetItem()->GetEnabled()) {
        if (InButtonPart(x, y))
            Execute(true);
    } else if (view->IsToolbar() && !view->IsPopup() && !view->GetParentView()) {
        // A click on a disabled item ends the modal state only on a top-level toolbar; in a popup
        // or a child view it does nothing.
        view->EndModal();
    }
}

void TppWKEditItemViewer::PointerDown(TShiftState, int32_t x, int32_t y, bool&) { ExecuteFromPointer(x, y); }

void TppWKEditItemViewer::PointerUp(int32_t x, int32_t y, bool) { ExecuteFromPointer(x, y); }

int32_t TppWKEditItemViewer::AccessibleRole() { return ROLE_SYSTEM_TEXT; }

bool TppWKEditItemViewer::AccessibleValue(QString& value)
{
    // Reports the stored text; what is being typed shows up here only once it has been accepted.
    value = EditItem()->GetText();
    return true;
}

bool TppWKEditItemViewer::PerformExecute()
{
    const bool closeMenu = EditInPlace();
    if (closeMenu) {
        // Enter sets both EditMoveNext and EditCloseMenu and so ends as a click on this item. Alt
        // sets EditCloseMenu alone and just closes. After Tab or Escape EditInPlace returns false
        // and the view stays modal.
        if (FEditControlStatus & EditMoveNext)
            GetView()->EndModalWithClick(this);
        else
            GetView()->EndModal();
    }
    return closeMenu && (FEditControlStatus & EditMoveNext);
}

bool TppWKEditItemViewer::EditInPlace()
{
    TppWKView* view = GetView();
    view->CancelChildPopups();
    TRect r;
    GetBoxRect(r);
    TWinControl* window = view->GetWindow();
    if (r.IsEmpty() || !window)
        return false;
    // Remembered before the edit control takes the focus, so that it can be given back on both the
    // normal and the exception path.
    TForm* form = Screen()->GetActiveForm();
    TWinControl* focused = form ? form->GetActiveControl() : nullptr;
    // Keeps the control inside the frame that PaintItem draws, so the frame stays visible during
    // the edit.
    InflateRect(r, -3, -3);
    std::unique_ptr<TCustomEdit> edit = CreateEditor();
    // The control's address makes the name differ from that of any other edit control alive at the
    // same time.
    edit->SetName(QStringLiteral("%1_edit_control_%2")
                      .arg(ClassName())
                      .arg(reinterpret_cast<quintptr>(edit.get()), 0, 16));
    edit->SetVisible(false);
    edit->SetBorderStyle(bsNone);
    edit->GetFont()->Assign(view->GetFont());
    edit->SetCharCase(EditItem()->GetCharCase());
    edit->SetMaxLength(EditItem()->GetMaxLength());
    edit->SetText(EditItem()->GetText());
    edit->SetBoundsRect(r);
    edit->SetParent(window);
    edit->SelectAll();
    FEditControl = edit.get();
    FEditControlStatus = EditEditing;
    QString typed;
    try {
        EditItem()->EditBegun(this);
        edit->SetVisible(true);
        edit->SetFocus();
        RunEditLoop();
        // Has to be read before the control is destroyed, since the text may still be accepted
        // below.
        typed = edit->GetText();
    } catch (...) {
        FEditControl = nullptr;
        edit.reset();
        FEditControlStatus = 0;
        window->Invalidate();
        if (focused && focused->CanFocus())
            focused->SetFocus();
        throw;
    }
    // Cleared before the control is freed, so FEditControl does not point at a dead control while
    // the handlers below run.
    FEditControl = nullptr;
    edit.reset();
    // EditEditing is still set only when no key decided the outcome, as after a click elsewhere or
    // a loss of focus. ExtendedAccept then decides whether the typed text is offered for
    // acceptance or dropped.
    if ((FEditControlStatus & EditEditing) && EditItem()->GetExtendedAccept() && EditItem()->ConfirmText(typed))
        EditItem()->SetTextEx(typed, ppWKTextTyped);
    window->Invalidate();
    if (focused && focused->CanFocus())
        focused->SetFocus();
    // The view's modal tracking relies on the mouse capture, so it is taken again if nothing else
    // holds it after the edit.
    if (!GetCaptureControl() && view->GetCaptureWnd())
        SetCaptureControl(view->GetCaptureWnd());
    // Tested before EditMoveNext because Enter sets both bits, and a menu that is closing should
    // not move its selection.
    if (FEditControlStatus & EditCloseMenu)
        return true;
    if (FEditControlStatus & EditMoveNext) {
        // A negative key state means Shift is down, which makes Tab go backwards.
        const bool back = GetKeyState(VK_SHIFT) < 0;
        if (TppWKItemViewer* next = view->NextSelectable(this, !back))
            view->Select(next, false);
    }
    return false;
}

void TppWKEditItemViewer::Accept()
{
    QString text = FEditControl->GetText();
    if (EditItem()->ConfirmText(text))
        EditItem()->SetTextEx(text, ppWKTextTyped);
}

bool TppWKEditItemViewer::EditKey(uint16_t key)
{
    switch (key) {
    case VK_TAB:
        // The status is replaced, not added to: EditEditing goes away, which ends the loop even
        // when Accept finds the text refused.
        FEditControlStatus = EditMoveNext;
        Accept();
        return true;
    case VK_RETURN:
        FEditControlStatus = EditMoveNext | EditCloseMenu;
        Accept();
        return true;
    case VK_ESCAPE:
        // With no bit left the loop ends, the ExtendedAccept branch is skipped and the old text
        // stays.
        FEditControlStatus = 0;
        return true;
    default:
        return false;
    }
}

void TppWKEditItemViewer::RunEditLoop()
{
    TInputQueue queue;
    while ((FEditControlStatus & EditEditing) && FEditControl->Focused() && GetItem()->GetEnabled()) {
        TMsg msg;
        // The message is only looked at here and stays queued until RemoveMessage, so each break
        // before that call leaves it for whoever reads the queue next.
        if (!queue.PeekMessage(msg)) {
            queue.WaitMessage();
            continue;
        }
        if (IsButtonMessage(msg.Message)) {
            // The press that began the edit keeps its window until the
            // release; a release over the box belongs to the box.
            const TPoint origin = FEditControl->ClientToScreen({0, 0});
            const TRect box = Bounds(origin.X, origin.Y, FEditControl->GetWidth(), FEditControl->GetHeight());
            // A press outside the box ends the edit but stays queued, so it can still act on what
            // it hit.
            if (!PtInRect(box, msg.Pt))
                break;
            if (msg.Control != FEditControl) {
                queue.RemoveMessage();
                continue;
            }
        }
        // Alt+F, for example, closes the menu without accepting the text, and the key stays
        // queued. F10 also arrives as WM_SYSKEYDOWN and ends the edit the same way.
        if (msg.Message == WM_SYSKEYDOWN && !PassesWithAlt(static_cast<uint16_t>(msg.WParam))) {
            FEditControlStatus = EditCloseMenu;
            break;
        }
        queue.RemoveMessage();
        // Releasing Alt closes the menu as well, but this message has already been taken off the
        // queue.
        if (msg.Message == WM_SYSKEYUP && msg.WParam == VK_MENU) {
            FEditControlStatus = EditCloseMenu;
            break;
        }
        // Comes before EditKey, so a filter that returns true can keep even Tab, Enter or Escape
        // from ending the edit.
        if (msg.Control == FEditControl && FilterEditMessage(msg))
            continue;
        // Tab, Enter and Escape never reach the edit: the viewer acts on
        // them when they are pressed.
        if (msg.Message == WM_KEYDOWN && EditKey(static_cast<uint16_t>(msg.WParam)))
            continue;
        queue.TranslateMessage(msg);
        queue.DispatchMessage(msg);
    }
    // Characters left over from the last keys would otherwise reach the control that gets the
    // focus next.
    queue.DiscardCharacters();
    DiscardMessages(WM_CHAR, WM_DEADCHAR);
    DiscardMessages(WM_SYSCHAR, WM_SYSDEADCHAR);
}

bool TppWKEditItemViewer::FilterEditMessage(TMsg&) { return false; }

void TppWKEditItemViewer::PaintItem(TCanvas& canvas, const TRect& clientAreaRect, bool isSelected, bool, bool)
{
    const bool enabled = GetItem()->GetEnabled();
    TRect box = clientAreaRect;
    const QString& caption = EditItem()->GetEditCaption();
    canvas.SetFont(GetView()->GetFont());
    if (!IsToolbarStyle() && !caption.isEmpty()) {
        // The cell is the caption plus 6, and 4 more pixels separate it from the box, which gives
        // the 10 that MeasureItem and GetBoxRect use. These numbers must change together, or the
        // edit control will not sit on the painted box.
        const int32_t cell = TextWidthOf(canvas, caption, true) + 6;
        TRect captionRect(box.Left, box.Top, box.Left + cell, box.Bottom);
        if (isSelected)
            canvas.FillSolidRect(captionRect, ColorToRGB(clHighlight));
        captionRect.Left += 3;
        canvas.GetBrush()->SetStyle(bsClear);
        canvas.GetFont()->SetColor(isSelected ? clHighlightText : clMenuText);
        DrawText(canvas, caption, captionRect, DT_SINGLELINE | DT_VCENTER);
        box.Left += cell + 4;
    }
    if (isSelected && enabled) {
        // Dark top and left edges with light bottom and right ones make the box look sunken. The
        // light edges are drawn last and own the corners they share.
        canvas.FillSolidRect(TRect(box.Left, box.Top, box.Right, box.Top + 1), ColorToRGB(clBtnShadow));
        canvas.FillSolidRect(TRect(box.Left, box.Top, box.Left + 1, box.Bottom), ColorToRGB(clBtnShadow));
        canvas.FillSolidRect(TRect(box.Left, box.Bottom - 1, box.Right, box.Bottom), ColorToRGB(clBtnHighlight));
        canvas.FillSolidRect(TRect(box.Right - 1, box.Top, box.Right, box.Bottom), ColorToRGB(clBtnHighlight));
    }
    InflateRect(box, -1, -1);
    canvas.GetBrush()->SetStyle(bsSolid);
    // Frame and fill swap their colors when the item is disabled, so the box then looks filled
    // with the button face.
    canvas.GetBrush()->SetColor(ColorToRGB(enabled ? clBtnFace : clWindow));
    canvas.FrameRect(box);
    InflateRect(box, -1, -1);
    canvas.FillSolidRect(box, ColorToRGB(enabled ? clWindow : clBtnFace));
    canvas.GetBrush()->SetStyle(bsClear);
    canvas.GetFont()->SetColor(enabled ? clWindowText : clGrayText);
    box.Left += 2;
    // DT_NOPREFIX shows an ampersand in the text as typed, while in the caption it marks the
    // underlined letter.
    DrawText(canvas, EditItem()->GetText(), box, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
}
