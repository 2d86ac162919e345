/*
 * Puts a themed edit box into toolbars and menus and reports its text while the user types. The
 * item holds the settings and makes the viewers; the viewer measures and paints the box and runs
 * the in-place edit. During an edit, EditBegun hands the item's settings to the edit control,
 * FilterEditMessage counts held character keys, and EditControlChanged completes and reports the
 * text. Item and viewer share FAutoCompleteCounter and FLastEditChange, which hold state for the
 * edit in progress, so the viewer's EditInPlace clears the last reported text before and after
 * each run.
 */
#include "report/toolbar/ppWKVExtItems.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/TextDraw.h"
#include "report/toolbar/ppWKDCommon.h"

#include <algorithm>
#include <memory>

VELMIRA_CLASS_INFO(TppWKVEdit, table)
{
    (void)table;
}

VELMIRA_CLASS_INFO(TppWKVEditItem, table)
{
    using E = TppWKVEditItem;
    // The defaults here repeat the initial values the header gives the fields, so a change to one
    // needs the same change to the other.
    table.Property("Alignment", &E::GetAlignment, &E::SetAlignment).Default(taLeftJustify);
    table.Property("EditorFontSettings", &E::GetEditorFontSettings, &E::SetEditorFontSettings);
    table.Property("FontSettings", &E::GetFontSettings, &E::SetFontSettings);
    table.Property("PasswordChar", &E::GetPasswordChar, &E::SetPasswordChar).Default(QChar());
    table.Property("OnChange", &E::OnChange, &E::OnChange);
    table.Property("ReadOnly", &TppWKVEditItem::GetReadOnly, &TppWKVEditItem::SetReadOnly).Default(false);
    table.Property("ShowImage", &TppWKVEditItem::GetShowImage, &TppWKVEditItem::SetShowImage).Default(false);
}

VELMIRA_CLASS_INFO(TppWKVEditItemViewer, table)
{
    (void)table;
}

TppWKVEditItem::TppWKVEditItem(TComponent* owner) : TppWKEditItem(owner)
{
    // Both settings objects are members of the item, so the captured pointer stays valid for as
    // long as they can call back.
    FEditorFontSettings.OnChange = [this] { SignalChange(true); };
    FFontSettings.OnChange = [this] { SignalChange(true); };
}

void TppWKVEditItem::SetAlignment(TAlignment value) { StoreItemValue(*this, FAlignment, value, true); }

void TppWKVEditItem::SetPasswordChar(QChar value) { StoreItemValue(*this, FPasswordChar, value, true); }

void TppWKVEditItem::SetShowImage(bool value)
{
    // Signals even when the value stays the same.
    FShowImage = value;
    SignalChange(true);
}

std::unique_ptr<TppWKPopupWindow> TppWKVEditItem::CreatePopupWindow(TppWKView* parentView, bool customizing)
{
    return std::make_unique<TppWKVPopupWindow>(nullptr, parentView, this, customizing);
}

std::unique_ptr<TppWKItemViewer> TppWKVEditItem::CreateEditViewer(TppWKView* view, int32_t groupLevel)
{
    return std::make_unique<TppWKVEditItemViewer>(view, this, groupLevel);
}

std::unique_ptr<TppWKItemViewer> TppWKVEditItem::CreateButtonViewer(TppWKView* view, int32_t groupLevel)
{
    // A view that shows the item through this viewer has no box to type in, so StartEditing
    // answers false there.
    return std::make_unique<TppWKVItemViewer>(view, this, groupLevel);
}

bool TppWKVEditItem::StartEditing(TppWKView* view)
{
    auto* viewer = view ? dynamic_cast<TppWKVEditItemViewer*>(view->Find(this)) : nullptr;
    if (!viewer)
        return false;
    // The text is compared before and after because the result of EditInPlace tells whether the
    // menu is to close, not whether the text changed.
    const QString before = GetText();
    viewer->EditInPlace();
    return GetText() != before;
}

void TppWKVEditItem::EditBegun(TppWKEditItemViewer* viewer)
{
    // The settings are copied into the control once, as the edit begins. SetReadOnly signals
    // nothing, so a change of it during an edit shows from the next edit on.
    TCustomEdit* edit = viewer->GetEditControl();
    edit->SetAlignment(FAlignment);
    edit->SetPasswordChar(FPasswordChar);
    edit->SelectAll();
    edit->SetReadOnly(FReadOnly);
    FEditorFontSettings.Apply(edit->GetFont());
    // Keys counted in an earlier edit must not make this one look as if a key were held.
    FAutoCompleteCounter = 0;
    TppWKEditItem::EditBegun(viewer);
    // Connected last, so what the setup above and the inherited method do to the control is not
    // reported as typing. The handler belongs to the control it captures, so that pointer cannot
    // outlive it.
    edit->OnChange = [this, edit](TObject*) { EditControlChanged(edit); };
}

void TppWKVEditItem::TextWasChanged(int32_t reason)
{
    // EditControlChanged has already reported this text, so a second report is left out. Another
    // reason, or a text that differs from the last one reported, goes through.
    if (reason == ppWKTextTyped && GetText() == FLastEditChange)
        return;
    FireChange(GetText());
}

void TppWKVEditItem::FireChange(const QString& text)
{
    if (OnChange)
        OnChange(this, text);
}

bool TppWKVEditItem::CompleteText(QString&) { return false; }

void TppWKVEditItem::EditControlChanged(TCustomEdit* editControl)
{
    // SetText below can raise the control's OnChange again; the flag stops that inner call from
    // completing or reporting a second time.
    if (FIsChanging)
        return;
    FIsChanging = true;
    // Cleared however this ends: a completion or a handler may raise.
    const std::unique_ptr<bool, void (*)(bool*)> changing(&FIsChanging, [](bool* flag) { *flag = false; });
    QString text = editControl->GetText();
    QString completed = text;
    // Completed only while a character key is down: the user typed this.
    if (!text.isEmpty() && FAutoCompleteCounter > 0 && CompleteText(completed) && completed != text) {
        // The offered tail is left selected, so the next typed character replaces it. With "re"
        // typed and "report" offered, the selection starts at 2 and is 4 long. Backspace is no
        // character key and by itself leaves the count at 0, so a deletion does not bring the tail
        // straight back.
        editControl->SetText(completed);
        editControl->SetSelStart(static_cast<int32_t>(text.size()));
        editControl->SetSelLength(static_cast<int32_t>(completed.size() - text.size()));
        text = completed;
    }
    // Stored before the report, so that a handler which leads to TextWasChanged finds this text
    // already marked as reported.
    if (text != FLastEditChange) {
        FLastEditChange = text;
        FireChange(text);
    }
}

// ---------------------------------------------------------------------------
// The themed viewer

bool TppWKVEditItemViewer::UsesToolbarSize()
{
    // Popup toolboxes count as toolbars here and in IsToolbarStyle, so their boxes are measured
    // and painted without the label and the menu's image column.
    return TppWKEditItemViewer::UsesToolbarSize() || IsViewOfKind(ViewTypeOfView(GetView()), VIEW_POPUP_TOOLBOX);
}

bool TppWKVEditItemViewer::IsToolbarStyle()
{
    return TppWKEditItemViewer::IsToolbarStyle() || IsViewOfKind(ViewTypeOfView(GetView()), VIEW_POPUP_TOOLBOX);
}

namespace {

// The keys that type a character: space, digits, letters, the keypad's
// keys and the punctuation keys.
bool IsCharacterKey(uintptr_t key)
{
    return key == VK_SPACE || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') ||
           (key >= VK_NUMPAD0 && key <= VK_DIVIDE) || (key >= 186 && key <= 245);
}

} // namespace

bool TppWKVEditItemViewer::FilterEditMessage(TMsg& msg)
{
    if ((msg.Message == WM_KEYDOWN || msg.Message == WM_KEYUP) && IsCharacterKey(msg.WParam)) {
        int32_t& held = ThemedItem()->FAutoCompleteCounter;
        // Never below none held, whatever went down before the edit began.
        held = msg.Message == WM_KEYDOWN ? held + 1 : std::max(held - 1, 0);
    }
    // The message is only counted, not consumed, so the edit control still receives the key.
    return false;
}

std::unique_ptr<TCustomEdit> TppWKVEditItemViewer::CreateEditor()
{
    return std::make_unique<TppWKVEdit>(nullptr);
}

int32_t TppWKVEditItemViewer::LeftButtonWidth()
{
    TCustomImageList* images = ImageList();
    // Two pixels separate the image from the text: a 16 pixel image reserves 18. The image index
    // plays no part, so an item without a valid index keeps the same text position.
    return ShowImage() && images ? images->GetWidth() + 2 : 0;
}

int32_t TppWKVEditItemViewer::LabelWidth(TCanvas& canvas)
{
    const QString& caption = ThemedItem()->GetEditCaption();
    if (caption.isEmpty())
        return 0;
    // Changes the canvas font and leaves it changed. MeasureItem relies on that for the label's
    // height, and PaintItem has to set its own font again after calling FrameRect.
    canvas.SetFont(GetView()->GetFont());
    ThemedItem()->GetFontSettings()->Apply(canvas.GetFont());
    const int32_t width = TextWidthOf(canvas, caption, true);
    if (width == 0)
        return 0;
    TppWKVTheme& theme = *CurrentTheme();
    return width + theme.MenuLeftCaptionMargin() + theme.MenuRightCaptionMargin() + theme.MenuImageTextSpace();
}

void TppWKVEditItemViewer::MeasureItem(TCanvas& canvas, int32_t& width, int32_t& height)
{
    TppWKVTheme& theme = *CurrentTheme();
    width = ThemedItem()->GetEditWidth();
    int32_t labelHeight = 0;
    if (!IsToolbarStyle()) {
        width += theme.MenuImageTextSpace() + MenuImageColumnWidth(this) + theme.EditMenuRightIndent() +
                 LabelWidth(canvas);
        // Read before the editor font replaces the label font that LabelWidth has just selected
        // for a caption.
        const TTextMetric label = canvas.GetTextMetrics();
        labelHeight = label.tmHeight + label.tmExternalLeading;
    }
    canvas.SetFont(GetView()->GetFont());
    ThemedItem()->GetEditorFontSettings()->Apply(canvas.GetFont());
    const TTextMetric typed = canvas.GetTextMetrics();
    height = std::max(typed.tmHeight + typed.tmExternalLeading + 2 * theme.EditTextMarginVert() +
                          2 * theme.EditFrameWidth() + 1,
                      labelHeight);
    // Gives the height the parity the theme asks for by adding at most one pixel. With even
    // heights wanted, 21 becomes 22 and 22 stays; with odd heights wanted, 22 becomes 23.
    const bool even = theme.EditHeightEven();
    if ((height % 2 == 0) != even)
        ++height;
}

TRect TppWKVEditItemViewer::FrameRect(const TRect& bounds, TCanvas& canvas)
{
    TRect r = bounds;
    if (!IsToolbarStyle()) {
        TppWKVTheme& theme = *CurrentTheme();
        // Takes off the same widths that MeasureItem adds, so the frame comes out at the edit
        // width when the row has its measured size. The two must change together.
        r.Left += LabelWidth(canvas) + theme.MenuImageTextSpace() + MenuImageColumnWidth(this);
        r.Right -= theme.EditMenuRightIndent();
    }
    return r;
}

void TppWKVEditItemViewer::GetBoxRect(TRect& rect)
{
    TppWKVTheme& theme = *CurrentTheme();
    // FrameRect needs a canvas to measure the label and none is passed in here, so a one pixel
    // bitmap lends its own.
    TBitmap measure;
    measure.SetSize(1, 1);
    rect = FrameRect(GetBoundsRect(), *measure.GetCanvas());
    // InflateRect grows the box for a positive amount and shrinks it for a negative one. With a
    // frame of 1 and a horizontal margin of 4 the amount is -2, so each side moves in by 2.
    InflateRect(rect, 3 - theme.EditFrameWidth() - theme.EditTextMarginHorz(),
                3 - theme.EditFrameWidth() - theme.EditTextMarginVert());
    rect.Left += LeftButtonWidth();
    rect.Right -= RightButtonWidth();
}

bool TppWKVEditItemViewer::EditInPlace()
{
    TppWKVEditItem* item = ThemedItem();
    item->FLastEditChange.clear();
    bool closeMenu = false;
    try {
        closeMenu = TppWKEditItemViewer::EditInPlace();
    } catch (...) {
        // The last reported text must not survive a failed edit, or it would be compared with the
        // text of a later one.
        item->FLastEditChange.clear();
        throw;
    }
    // If "abc" was edited to "abcd" and then cancelled, the last report was "abcd" while the item
    // holds "abc", so "abc" is reported. After an accepted "abcd" both agree and nothing more is
    // sent.
    if (item->GetText() != item->FLastEditChange)
        item->FireChange(item->GetText());
    item->FLastEditChange.clear();
    return closeMenu;
}

void TppWKVEditItemViewer::PaintItem(TCanvas& canvas, const TRect& clientAreaRect, bool isSelected, bool isPushed,
                                     bool)
{
    TppWKVTheme& theme = *CurrentTheme();
    TppWKVEditItem* item = ThemedItem();
    TppWKView* view = GetView();
    const bool toolbarStyle = IsToolbarStyle();
    TppWKVItemInfo info;
    info.ViewType = ViewTypeOfView(view);
    if (toolbarStyle)
        info.ItemOptions |= ITEM_TOOLBAR_STYLE;
    if (item->GetComponentState().Contains(csDesigning))
        info.ItemOptions |= ITEM_DESIGNING;
    // While the view is being customized a disabled item is passed to the theme as enabled; the
    // typed text and the image still follow the item's own state.
    info.Enabled = item->GetEnabled() || view->GetCustomizing();
    info.Pushed = isPushed;
    info.Selected = item->GetChecked();
    // A disabled item shows no highlight under the mouse, but keeps one when it was reached by
    // keyboard, so that the user can see where the selection is.
    if (isSelected)
        info.HoverKind = info.Enabled ? hkMouseHover : view->GetMouseOverSelected() ? hkNone : hkKeyboardHover;
    if (!toolbarStyle)
        info.PopupMargin = MenuImageColumnWidth(this);
    TppWKVEditInfo editInfo;
    editInfo.LeftBtnWidth = LeftButtonWidth();
    editInfo.RightBtnWidth = RightButtonWidth();

    TRect frame = FrameRect(clientAreaRect, canvas);
    if (!toolbarStyle) {
        TRect row = clientAreaRect;
        // Unless the theme selects the full row, the highlight ends where the box begins.
        if (!theme.EditMenuFullSelect())
            row.Right = frame.Left;
        theme.PaintMenuItemFrame(canvas, row, info);
        const QString& caption = item->GetEditCaption();
        if (!caption.isEmpty()) {
            canvas.SetFont(view->GetFont());
            item->GetFontSettings()->Apply(canvas.GetFont());
            canvas.GetFont()->SetColor(theme.GetItemTextColor(info));
            TRect labelRect = clientAreaRect;
            // With an image column of 24, a text space of 2, margins of 3 and a caption 40 wide,
            // the label runs from 29 to the frame at 74. That leaves 45: the caption, the right
            // margin and the text space.
            labelRect.Left += MenuImageColumnWidth(this) + theme.MenuImageTextSpace() + theme.MenuLeftCaptionMargin();
            labelRect.Right = frame.Left;
            theme.PaintCaption(canvas, labelRect, info, caption, DT_SINGLELINE | DT_VCENTER, false);
        }
    }
    theme.PaintEditFrame(canvas, frame, info, editInfo);
    TRect inner = frame;
    InflateRect(inner, -theme.EditFrameWidth() - theme.EditTextMarginHorz(),
                -theme.EditFrameWidth() - theme.EditTextMarginVert());
    TCustomImageList* images = ImageList();
    if (ShowImage() && images && item->GetImageIndex() >= 0) {
        TRect imageRect = Bounds(inner.Left, inner.Top + (inner.Height() - images->GetHeight()) / 2,
                                 images->GetWidth(), images->GetHeight());
        if (item->GetEnabled())
            images->Draw(canvas, imageRect.Left, imageRect.Top, item->GetImageIndex());
        else
            theme.PaintImage(canvas, imageRect, info, images, item->GetImageIndex());
    }
    inner.Left += editInfo.LeftBtnWidth;
    inner.Right -= editInfo.RightBtnWidth;
    QString text = item->GetText();
    // Works on a local copy, so the item's text is untouched; the painted text keeps its length.
    if (!item->GetPasswordChar().isNull())
        text.fill(item->GetPasswordChar());
    // Set again because measuring or painting the label left another font on the canvas.
    canvas.SetFont(view->GetFont());
    item->GetEditorFontSettings()->Apply(canvas.GetFont());
    canvas.GetFont()->SetColor(theme.GetSystemColor(item->GetEnabled() ? clWindowText : clGrayText));
    canvas.GetBrush()->SetStyle(bsClear);
    const uint32_t align = item->GetAlignment() == taRightJustify ? DT_RIGHT
                           : item->GetAlignment() == taCenter     ? DT_CENTER
                                                                  : DT_LEFT;
    // DT_NOPREFIX draws an ampersand in the typed text as it is instead of underlining the next
    // character.
    DrawText(canvas, text, inner, align | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
}
