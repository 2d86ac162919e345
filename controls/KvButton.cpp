/*
 * Draws push buttons and runs their press, group and picture logic. The base class turns mouse,
 * keyboard and focus events into shared state such as FShowDownVersion and FDragging, then calls
 * ButtonClicked and RefreshFace. TKvButton answers those by clicking and invalidating, and its
 * Paint later chooses a themed, hot-track or classic face from the same state before drawing the
 * content. TKvBitBtn adds a picture by replacing the caption rectangle and the content step.
 * RegisterKvButtonClasses has to run before a kind is chosen, since it registers the pictures that
 * SetKind looks up.
 */
#include "controls/KvButton.h"

#include "platform/core/ComponentStream.h"
#include "platform/graphics/Resources.h"
#include "platform/graphics/TextDraw.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <array>

// ===========================================================================
// TKvCustomButton

VELMIRA_CLASS_INFO(TKvCustomButton, table)
{
    table.Property("AlignmentVertical", &TKvCustomButton::GetAlignmentVertical,
                   &TKvCustomButton::SetAlignmentVertical)
        .Default(avCenter);
    table.Property("HighlightColor", &TKvCustomButton::GetHighlightColor, &TKvCustomButton::SetHighlightColor)
        .Default(clHighlight)
        .TypeName("TColor");
    table.Property("HotTrack", &TKvCustomButton::GetHotTrack, &TKvCustomButton::SetHotTrack).Default(false);
    table.Property("HotTrackColor", &TKvCustomButton::GetHotTrackColor, &TKvCustomButton::SetHotTrackColor)
        .Default(TColor(0x00149BF0))
        .TypeName("TColor");
    table.Property("HotTrackColorType", &TKvCustomButton::GetHotTrackColorType,
                   &TKvCustomButton::SetHotTrackColorType)
        .Default(htctActual);
    table.Property("LightTextStyle", &TKvCustomButton::GetLightTextStyle, &TKvCustomButton::SetLightTextStyle)
        .Default(false);
    table.Property("TextHighlightColor", &TKvCustomButton::GetTextHighlightColor,
                   &TKvCustomButton::SetTextHighlightColor)
        .Default(clBtnHighlight)
        .TypeName("TColor");
    table.Property("TextShadowColor", &TKvCustomButton::GetTextShadowColor, &TKvCustomButton::SetTextShadowColor)
        .Default(clBtnShadow)
        .TypeName("TColor");
    table.Property("TextShadowDepth", &TKvCustomButton::GetTextShadowDepth, &TKvCustomButton::SetTextShadowDepth)
        .Default(2);
    table.Property("TextStyle", &TKvCustomButton::GetTextStyle, &TKvCustomButton::SetTextStyle).Default(tsNormal);
    table.Property("ThemeAware", &TKvCustomButton::GetThemeAware, &TKvCustomButton::SetThemeAware).Default(true);
}

TKvCustomButton::TKvCustomButton(TComponent* owner) : TCustomControl(owner)
{
    // No platform clicks: the button raises its own.
    FControlStyle = {csCaptureMouse, csSetCaption, csOpaque, csDoubleClicks, csReplicatable, csReflector};
    // A base size; the TKvButton constructor runs after this one and replaces it with 75 by 25.
    SetBounds(0, 0, 115, 17);
    SetTabStop(true);
}

void TKvCustomButton::PaintTransparentBackground(TCanvas&) {}

// Called after a change of the pressed look. It does nothing at this level, so a descendant has to
// repaint here, as TKvButton does by invalidating.
void TKvCustomButton::RefreshFace() {}

TRect TKvCustomButton::GetHotTrackRect() const
{
    return GetClientRect();
}

bool TKvCustomButton::ThemedPainting() const
{
    return FThemeAware && StyleServices().Enabled();
}

TColor TKvCustomButton::StyledTextColor(bool enabled) const
{
    return StyledFontColor(enabled ? sfButtonTextNormal : sfButtonTextDisabled);
}

bool TKvCustomButton::AcceleratorsHidden()
{
    // The window's UI state says whether accelerator underlines are hidden; Windows commonly keeps
    // them so until the keyboard is used. FocusCuesHidden asks the same for the focus rectangle.
    return (Perform(WM_QUERYUISTATE) & UISF_HIDEACCEL) != 0;
}

bool TKvCustomButton::FocusCuesHidden()
{
    return (Perform(WM_QUERYUISTATE) & UISF_HIDEFOCUS) != 0;
}

// Measures the wrapped caption, moves the rectangle to suit the vertical alignment, draws the
// offset copies of the text style and puts the real text on top. The horizontal alignment arrives
// in flags.
void TKvCustomButton::DrawCaption(TCanvas& canvas, TRect rect, uint32_t flags)
{
    canvas.GetBrush()->SetStyle(bsClear);
    canvas.SetFont(GetFont());
    if (UseRightToLeftReading())
        flags |= DT_RTLREADING;
    QString text = GetCaption();
    if (AcceleratorsHidden()) {
        // With underlines hidden, "&Sim" is drawn as "Sim". DT_NOPREFIX keeps DrawText from
        // reading an ampersand that is left in the text as another accelerator mark.
        text = StripAccelerators(text);
        flags |= DT_NOPREFIX;
    }
    // DT_CALCRECT rewrites the rectangle it is given, so a copy is measured and rect keeps its
    // full width for the horizontal alignment.
    TRect measured = rect;
    const int32_t h =
        DrawText(canvas, text, measured, DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK | DT_VCENTER | DT_CENTER);
    switch (FAlignmentVertical) {
    case avTop:
        rect.Bottom = rect.Top + h;
        break;
    case avCenter:
        // For a rectangle from 5 to 20 and a text height of 13 the top becomes (20 + 5 - 13) / 2 =
        // 6 and the bottom 19. A text taller than the rectangle sticks out at both ends.
        rect.Top = (rect.Bottom + rect.Top - h) / 2;
        rect.Bottom = rect.Top + h;
        break;
    case avBottom:
        rect.Top = rect.Bottom - h - 1;
        break;
    }
    // Draws one offset copy in its own colour. It shifts a copy of rect, so the offsets of two
    // calls do not add up, and the calls must come before the main text, which has to cover them.
    auto drawAt = [&](int32_t dx, int32_t dy, TColor color) {
        TRect r = rect;
        OffsetRect(r, dx, dy);
        canvas.GetFont()->SetColor(color);
        DrawText(canvas, text, r, flags);
    };
    const bool right = (flags & DT_RIGHT) != 0;
    // Under a style other than the system's the style picks the text colour, and the raised,
    // recessed and shadow effects are left out.
    if (!UsingSystemStyle()) {
        canvas.GetFont()->SetColor(StyledTextColor(GetEnabled()));
    } else if (GetEnabled()) {
        switch (FTextStyle) {
        case tsRaised:
            // Raised text has its highlight at the upper left and its shadow at the lower right;
            // recessed text swaps the two. The light variant drops the shadow copy and keeps the
            // highlight.
            if (!FLightTextStyle)
                drawAt(1, 1, FTextShadowColor);
            drawAt(-1, -1, FTextHighlightColor);
            break;
        case tsRecessed:
            drawAt(1, 1, FTextHighlightColor);
            if (!FLightTextStyle)
                drawAt(-1, -1, FTextShadowColor);
            break;
        case tsShadow:
            // With a depth of 2, left-aligned text gets its shadow at (2, 2). Right-aligned text
            // is itself moved 2 to the left further down, so its shadow moves only downwards here
            // and still ends up 2 to the right of the text.
            drawAt(right ? 0 : FTextShadowDepth, FTextShadowDepth, FTextShadowColor);
            break;
        case tsNormal:
            break;
        }
        canvas.GetFont()->SetColor(GetFont()->GetColor());
        // Room for a shadow on the right, whatever the style.
        if (right)
            OffsetRect(rect, -FTextShadowDepth, 0);
    } else {
        // Grey text would vanish on a face of nearly the same grey, so a darker system colour
        // takes its place there.
        canvas.GetFont()->SetColor(ColorsAlike(GetColor(), clGrayText) ? cl3DDkShadow : clGrayText);
    }
    DrawText(canvas, text, rect, flags);
    // DrawCaption cleared the brush so that the text would not fill its background; later fills on
    // this canvas need a solid one again.
    canvas.GetBrush()->SetStyle(bsSolid);
}

// Updates the button's own state first and then passes the message on; each case here ends in the
// inherited Dispatch.
void TKvCustomButton::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        // LParam can name another control that the mouse entered or left; such a message must not
        // change this button's hover state.
        if (message.LParam == 0 || message.LParam == PointerToParam(this)) {
            const bool over = message.Msg == CM_MOUSEENTER;
            // At design time a leave gets through but an enter does not, so the hover look is not
            // switched on in the designer.
            if (!GetComponentState().Contains(csDesigning) || !over) {
                FMouseOverButton = over;
                if (FHotTrack || ThemedPainting())
                    Invalidate();
            }
        }
        break;
    case CM_ENABLEDCHANGED:
        // A disabled control must not keep the focus, so the form is asked to take it away before
        // the repaint.
        if (!GetEnabled() && Focused())
            if (TForm* form = GetParentForm(this))
                form->DefocusControl(this, false);
        Invalidate();
        break;
    case CM_TEXTCHANGED:
        Invalidate();
        break;
    case WM_SETFOCUS:
        Invalidate();
        break;
    case WM_KILLFOCUS:
        if (!GetComponentState().Contains(csDestroying)) {
            // Forgetting the key press here means that a space released after the focus has left
            // and come back does not click the button.
            FKeyToggle = false;
            FShowDownVersion = false;
            Invalidate();
        }
        break;
    case CM_CANCELMODE:
        // A cancelled drag ends without a click: once FDragging is false, the MouseUp that may
        // follow finds nothing to finish.
        if (FDragging) {
            FDragging = false;
            FShowDownVersion = false;
            RefreshFace();
        }
        break;
    default:
        break;
    }
    TCustomControl::Dispatch(message);
}

void TKvCustomButton::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (button == mbLeft && GetEnabled()) {
        if (CanFocus())
            SetFocus();
        // SetFocus may fail or be undone by a handler, so the press starts only if the button
        // really holds the focus. FDragging then lasts for the whole press, while FShowDownVersion
        // follows the pointer.
        if (Focused()) {
            FShowDownVersion = true;
            FDragging = true;
            RefreshFace();
        }
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TKvCustomButton::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    if (FDragging) {
        // Mouse capture keeps moves coming from outside the button, even with negative
        // coordinates. For a client width of 75, x from 0 to 74 counts as inside. Leaving lifts
        // the button and coming back presses it again, with a refresh only when that changes.
        const bool inside = x >= 0 && x < GetClientWidth() && y >= 0 && y < GetClientHeight();
        if (inside != FShowDownVersion) {
            FShowDownVersion = inside;
            RefreshFace();
        }
    }
    TCustomControl::MouseMove(shift, x, y);
}

void TKvCustomButton::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (FDragging && button == mbLeft) {
        // The press is cleared before ButtonClicked, so a click handler that repaints or opens a
        // dialog finds the button released. Letting go outside the client area ends the press
        // without a click.
        FDragging = false;
        FShowDownVersion = false;
        if (GetClientRect().Contains(x, y))
            ButtonClicked();
        RefreshFace();
    }
    TCustomControl::MouseUp(button, shift, x, y);
}

void TKvCustomButton::KeyDown(uint16_t& key, TShiftState shift)
{
    // Alt+Space belongs to the window's system menu. Space only presses the button here; the click
    // waits for KeyUp, and a repeated key down merely sets the same flags again.
    if (key == VK_SPACE && !shift.Contains(ssAlt)) {
        FKeyToggle = true;
        FShowDownVersion = true;
        RefreshFace();
    }
    TCustomControl::KeyDown(key, shift);
}

void TKvCustomButton::KeyUp(uint16_t& key, TShiftState shift)
{
    if (key == VK_SPACE) {
        FShowDownVersion = false;
        // FKeyToggle shows that the space went down on this button and that the focus has not been
        // lost since; without it a release does not click.
        if (FKeyToggle)
            ButtonClicked();
        RefreshFace();
    }
    TCustomControl::KeyUp(key, shift);
}

// ===========================================================================
// TKvButton

namespace {

// Reads and drops a legacy Boolean, handing it to apply.
TReaderProc ReadBoolean(std::function<void(bool)> apply)
{
    return [apply](TReader* reader) { apply(reader->ReadBoolean()); };
}

}  // namespace

VELMIRA_CLASS_INFO(TKvButton, table)
{
    table.Property("Action", &TKvButton::GetAction, &TKvButton::SetAction);
    table.Property("Alignment", &TKvButton::GetAlignment, &TKvButton::SetAlignment).Default(taCenter);
    table.Property("AllowAllUp", &TKvButton::GetAllowAllUp, &TKvButton::SetAllowAllUp).Default(false);
    table.Property("Cancel", &TKvButton::GetCancel, &TKvButton::SetCancel).Default(false);
    table.Property("Caption", &TKvButton::GetCaption, &TKvButton::SetCaption);
    table.Property("Default", &TKvButton::GetDefault, &TKvButton::SetDefault).Default(false);
    table.Property("DropDownOnEnter", &TKvButton::GetDropDownOnEnter, &TKvButton::SetDropDownOnEnter)
        .Default(true);
    table.Property("GroupIndex", &TKvButton::GetGroupIndex, &TKvButton::SetGroupIndex).Default(0);
    // Down has to be restored after GroupIndex, because SetDown turns true into false while
    // FGroupIndex is still 0.
    table.Property("Down", &TKvButton::GetDown, &TKvButton::SetDown).Default(false);
    table.Property("FrameColor", &TKvButton::GetFrameColor, &TKvButton::SetFrameColor)
        .Default(cl3DDkShadow)
        .TypeName("TColor");
    table.Property("ModalResult", &TKvButton::GetModalResult, &TKvButton::SetModalResult).Default(0);
    table.Property("ShowDownPattern", &TKvButton::GetShowDownPattern, &TKvButton::SetShowDownPattern)
        .Default(true);
    table.Property("ShowFocusRect", &TKvButton::GetShowFocusRect, &TKvButton::SetShowFocusRect).Default(true);
    table.Property("TabStop", &TKvButton::GetTabStop, &TKvButton::SetTabStop).Default(true);
}

TKvButton::TKvButton(TComponent* owner) : TKvCustomButton(owner)
{
    SetBounds(0, 0, 75, 25);
    SetColor(clBtnFace);
}

// FActive, the look and role of the default button, is worked out in the CM_FOCUSCHANGED handler.
// Changing the property therefore has the form announce its present active control again. Without
// a window handle there is nothing to update yet; CreateWnd copies FDefault later.
void TKvButton::SetDefault(bool value)
{
    FDefault = value;
    if (!HandleAllocated())
        return;
    if (TForm* form = GetParentForm(this))
        form->Perform(CM_FOCUSCHANGED, 0, PointerToParam(form->GetActiveControl()));
}

void TKvButton::SetAllowAllUp(bool value)
{
    if (FAllowAllUp == value)
        return;
    FAllowAllUp = value;
    // The buttons of a group share this setting. Siblings copy it straight into their field when
    // the message arrives, not through this setter, so the broadcast does not set off further
    // ones.
    BroadcastGroup();
}

void TKvButton::SetGroupIndex(int32_t value)
{
    if (FGroupIndex == value)
        return;
    FGroupIndex = value;
    // The new index is stored first, so the broadcast reaches the group being joined. If this
    // button is down, a sibling that is down there comes up; the siblings also take over its
    // AllowAllUp.
    BroadcastGroup();
}

// Outside a group a button cannot stay down, so the value is forced to false. In a group without
// AllowAllUp a button that is down refuses to come up by itself; it is released when a sibling
// goes down. With A down, a click on B sets B down and broadcasts, and A then lifts itself in its
// CM_KVBUTTONPRESSED handler.
void TKvButton::SetDown(bool value)
{
    if (FGroupIndex == 0)
        value = false;
    if (value == FDown || (FDown && !FAllowAllUp && FGroupIndex != 0))
        return;
    FDown = value;
    FState = value ? bsExclusive : bsUp;
    Invalidate();
    if (value)
        BroadcastGroup();
}

void TKvButton::SetHotTrack(bool value)
{
    TKvCustomButton::SetHotTrack(value);
    // The hot-track frame leaves pixels at its corners unpainted, so the parent's background has
    // to be drawn there; FTransparent makes Paint do it.
    SetTransparent(value);
    Invalidate();
}

void TKvButton::BroadcastGroup()
{
    TWinControl* parent = GetParent();
    if (FGroupIndex == 0 || !parent)
        return;
    // Goes to all the parent's controls, this one included. The receiver compares the group index
    // in WParam and ignores the message if LParam names itself.
    for (int32_t i = 0; i < parent->GetControlCount(); ++i)
        parent->GetControl(i)->Perform(CM_KVBUTTONPRESSED, static_cast<uintptr_t>(FGroupIndex), PointerToParam(this));
}

void TKvButton::Click()
{
    // The result is set before the inherited Click, so a handler run by that call can still change
    // or clear it, for instance to keep a dialog open.
    if (TForm* form = GetParentForm(this))
        form->SetModalResult(FModalResult);
    TKvCustomButton::Click();
}

// A grouped button changes its Down state before Click, so the handler sees the new value.
// FClicking stays true for the length of the handler and keeps the dark outline of the classic
// face; it is reset on an exception too, which then goes on to the caller. The button must still
// exist when Click returns.
void TKvButton::ButtonClicked()
{
    if (Grouped())
        SetDown(!FDown);
    else
        RefreshFace();
    FClicking = true;
    try {
        Click();
    } catch (...) {
        FClicking = false;
        throw;
    }
    FClicking = false;
}

void TKvButton::RefreshFace()
{
    Invalidate();
}

void TKvButton::CreateWnd()
{
    TKvCustomButton::CreateWnd();
    // Until the first CM_FOCUSCHANGED arrives, the button marked as default is taken to be the
    // active one.
    FActive = FDefault;
}

void TKvButton::DefineProperties(TFiler* filer)
{
    TKvCustomButton::DefineProperties(filer);
    // Old forms may hold FrameFlat; its value is handed to SetHotTrack. With no writer and false
    // as the last argument the old name is not written back.
    filer->DefineProperty(QStringLiteral("FrameFlat"), ReadBoolean([this](bool v) { SetHotTrack(v); }), nullptr,
                          false);
}

void TKvButton::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CM_DIALOGKEY: {
        // The key is tested against FActive, not FDefault: the active role moves to whichever push
        // button has the focus. CanFocus keeps a hidden or disabled button from answering.
        if (IsButtonDialogKey(message, FActive, FCancel) && CanFocus()) {
            // The flag is up only while Click runs, and only if DropDownOnEnter is off, so code
            // called from Click can tell this key press from other clicks.
            FKeyWasPressed = !FDropDownOnEnter;
            Click();
            FKeyWasPressed = false;
            // A result of 1 with an early return marks the key as used, so that it is not offered
            // to further controls.
            message.Result = 1;
            return;
        }
        break;
    }
    case CM_DIALOGCHAR:
        // A caption of "&Sim" answers to the dialog character S, again only if the button could
        // take the focus.
        if (IsAccel(QChar(static_cast<char16_t>(message.WParam)), GetCaption()) && CanFocus()) {
            Click();
            message.Result = 1;
            return;
        }
        break;
    case CM_FOCUSCHANGED: {
        auto* focused = ParamToPointer<TWinControl>(message.LParam);
        const bool pushButton = dynamic_cast<TKvButton*>(focused) || dynamic_cast<TButton*>(focused);
        // The focused button is active. The default button is active as long as the focus is on
        // something other than a push button, such as an edit, or nowhere, as a cast of null gives
        // null. When another TKvButton or TButton gets the focus, the default button loses the
        // role.
        const bool active = focused == this || (!pushButton && FDefault);
        if (active != FActive) {
            FActive = active;
            Invalidate();
        }
        return;
    }
    case CM_KVBUTTONPRESSED: {
        auto* sender = ParamToPointer<TKvButton>(message.LParam);
        if (static_cast<int32_t>(message.WParam) == FGroupIndex && sender && sender != this) {
            // Only a sender that is down pushes this button up, so a broadcast about AllowAllUp or
            // by a raised button that joins the group leaves Down alone. The fields are set
            // directly because SetDown would refuse the release while AllowAllUp is off.
            if (sender->FDown && FDown) {
                FDown = false;
                FState = bsUp;
                Invalidate();
            }
            FAllowAllUp = sender->FAllowAllUp;
        }
        return;
    }
    case WM_GETDLGCODE:
        // Tells the Windows dialog code that this is a push button and whether it is the default
        // one at the moment.
        message.Result = DLGC_BUTTON | (FActive ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        return;
    default:
        break;
    }
    TKvCustomButton::Dispatch(message);
}

bool TKvButton::Pressed() const
{
    // A grouped button looks pressed for as long as it is down; any button does so while the mouse
    // or the space bar holds it.
    return (Grouped() && FDown) || FShowDownVersion;
}

TRect TKvButton::GetCaptionRect()
{
    TRect r = GetClientRect();
    // A button of 75 by 25 gives a caption area from (5, 5) to (70, 20). Pressed, the classic face
    // moves it to (6, 6) and (71, 21); the hot-track and themed faces leave it in place.
    InflateRect(r, -5, -5);
    if (!FHotTrack && !ThemedPainting() && Pressed())
        OffsetRect(r, 1, 1);
    return r;
}

void TKvButton::DrawContent()
{
    TAlignment alignment = FAlignment;
    // Right-to-left layout mirrors left and right; centred text stays as it is. The rectangle
    // comes from GetCaptionRect, which TKvBitBtn narrows to make room for its picture.
    if (UseRightToLeftAlignment() && alignment != taCenter)
        alignment = alignment == taLeftJustify ? taRightJustify : taLeftJustify;
    DrawCaption(*GetCanvas(), GetCaptionRect(), AlignmentFlags(alignment) | DT_EXPANDTABS | DT_WORDBREAK);
}

std::unique_ptr<TBitmap> TKvButton::CreateDownPattern() const
{
    auto pattern = std::make_unique<TBitmap>(8, 8);
    pattern->SetPixelFormat(pf32bit);
    TCanvas& c = *pattern->GetCanvas();
    // The pattern is a chequerboard of the face colour and silver. On a face that is itself silver
    // the dots turn grey, or they would not show. ColorToRGB resolves system colours before the
    // comparison.
    const TColor dots = ColorToRGB(GetColor()) == clSilver ? clGray : clSilver;
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            c.SetPixel(x, y, (x % 2) == (y % 2) ? dots : GetColor());
    return pattern;
}

// Paints the parent's background only where the button's own drawing leaves gaps. At 75 by 25 and
// enabled, the three excluded rectangles are (1, 1, 74, 24), (0, 2, 75, 23) and (2, 0, 73, 25),
// which leaves three pixels in each corner. Disabled, the shape is one pixel smaller all round, so
// the outer edge shows the parent as well. RestoreDC removes the clipping, which would otherwise
// hold back the rest of the painting.
void TKvButton::PaintTransparentBackground(TCanvas& dc)
{
    TRect r = GetClientRect();
    InflateRect(r, GetEnabled() ? -1 : -2, GetEnabled() ? -1 : -2);
    const int32_t saved = dc.SaveDC();
    dc.ExcludeClipRect(r);
    InflateRect(r, 1, -1);
    dc.ExcludeClipRect(r);
    InflateRect(r, -2, 2);
    dc.ExcludeClipRect(r);
    PaintParentBackground(this, dc, true);
    dc.RestoreDC(saved);
}

// Draws an outer edge, dark at the left and top and light at the right and bottom, then a frame
// with cut corners inside it. A disabled button uses the parent's colour for the outer edge, so
// that edge disappears. b returns two pixels smaller on each side: (0, 0, 75, 25) becomes (2, 2,
// 73, 23).
void TKvButton::PaintHotTrackFrame(TCanvas& canvas, TRect& b)
{
    const TColor parent = GetParent() ? GetParent()->GetColor() : clBtnFace;
    const TColor u = GetEnabled() ? DarkerColor(parent, 20) : parent;
    const TColor d = GetEnabled() ? LighterColor(parent, 20) : parent;
    auto line = [&](TColor c, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        canvas.GetPen()->SetColor(c);
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    };
    line(u, b.Left, b.Top + 2, b.Left, b.Bottom - 2);
    line(u, b.Left + 2, b.Top, b.Right - 2, b.Top);
    line(d, b.Right - 1, b.Top + 2, b.Right - 1, b.Bottom - 2);
    line(d, b.Left + 2, b.Bottom - 1, b.Right - 2, b.Bottom - 1);
    canvas.SetPixel(b.Left + 1, b.Top + 1, u);
    canvas.SetPixel(b.Right - 2, b.Top + 1, u);
    canvas.SetPixel(b.Left + 1, b.Bottom - 2, u);
    canvas.SetPixel(b.Right - 2, b.Bottom - 2, d);
    InflateRect(b, -1, -1);
    TColor frame = FFrameColor;
    if (!GetEnabled())
        frame = GetColor() == clBtnFace ? LighterColor(clBtnShadow, 30) : DarkerColor(GetColor(), 80);
    PaintCutCornerFrame(canvas, b, frame);
    InflateRect(b, -1, -1);
}

void TKvButton::PaintHotFace(TCanvas& canvas, TRect& b)
{
    canvas.GetPen()->SetColor(DarkerColor(GetColor(), 20));
    canvas.MoveTo(b.Left, b.Bottom - 2);
    canvas.LineTo(b.Right, b.Bottom - 2);
    canvas.GetPen()->SetColor(DarkerColor(GetColor(), 30));
    canvas.MoveTo(b.Left, b.Bottom - 1);
    canvas.LineTo(b.Right, b.Bottom - 1);
    // The two darker lines just drawn form the lower edge. Taking them off b keeps the gradient,
    // and the frame the caller may add afterwards, from painting over them.
    b.Bottom -= 2;
    if (FullColorScreen)
        FillGradient(canvas, b, gdHorizontalEnd, LighterColor(GetColor(), 30), DarkerColor(GetColor(), 10), 1);
    else
        canvas.FillSolidRect(b, GetColor());
}

// The order decides which state wins: disabled before pressed, pressed before hover. A grouped
// button does not get the default look.
TThemedButton TKvButton::ThemedLook(bool drawnDefault) const
{
    if (!GetEnabled())
        return tbPushButtonDisabled;
    if (Pressed())
        return tbPushButtonPressed;
    if (FMouseOverButton)
        return tbPushButtonHot;
    return Grouped() || !drawnDefault ? tbPushButtonNormal : tbPushButtonDefaulted;
}

void TKvButton::PaintThemedFace(TCanvas& canvas, const TRect& b, bool drawnDefault)
{
    // The style's button may leave its corners uncovered: the parent shows there.
    StyleServices().DrawParentBackground(this, canvas, &b);
    StyleServices().DrawElement(canvas, GetElementDetails(ThemedLook(drawnDefault)), b);
}

void TKvButton::PaintHotTrackFace(TCanvas& canvas, TRect& b, bool drawnDefault)
{
    // The frame has to come first, since it shrinks b to the area that the branches below fill.
    PaintHotTrackFrame(canvas, b);
    if (!GetEnabled()) {
        canvas.FillSolidRect(b, GetColor());
    } else if (Pressed()) {
        canvas.FillSolidRect(b, DarkerColor(GetColor(), 10));
    } else if (FMouseOverButton) {
        PaintHotFace(canvas, b);
        // The inner hover frame runs between two shades derived from HotTrackColor: either a mix
        // with white fading into the colour itself, or a shade of the opposite hue and a darker
        // tone of it.
        const TColor start = GetHotTrackColorType() == htctActual ? MixColors(clWhite, GetHotTrackColor(), 190)
                                                                  : OppositeHueColor(GetHotTrackColor(), 180);
        const TColor stop = GetHotTrackColorType() == htctActual ? GetHotTrackColor() : DarkerColor(start, 30);
        PaintGradientFrame(canvas, b, gdHorizontalEnd, start, stop);
    } else if (Grouped() || !drawnDefault || FShowDownVersion) {
        PaintHotFace(canvas, b);
    } else {
        PaintHotFace(canvas, b);
        const TColor f = LighterColor(GetColor(), 30);
        // A highlight close to the standard button colour is darkened first, so that the frame
        // stands out from a face of that colour.
        const TColor c =
            ColorsAlike(GetHighlightColor(), clBtnFace) ? DarkerColor(GetHighlightColor(), 30) : GetHighlightColor();
        PaintGradientFrame(canvas, b, gdHorizontalEnd, MixColors(c, f, 60), MixColors(c, f, 160));
    }
}

// Builds the classic border from the outside in: each border call takes b and writes back what is
// left inside it, so the final fill covers just the face.
void TKvButton::PaintClassicFace(TCanvas& canvas, TRect& b, bool drawnDefault)
{
    // The dark outline marks the default button, but not while it is held down, and any ungrouped
    // button while its click handler runs.
    if (!Grouped() && ((drawnDefault && !FShowDownVersion) || FClicking))
        PaintSideLines(canvas, b, clWindowFrame, clWindowFrame, AllSides, b);
    // The standard colour gets the plain border styles; other colours need borders with edges
    // tinted to match the face.
    if (GetColor() == clBtnFace) {
        if (Grouped())
            PaintFrameStyle(canvas, b, Pressed() ? fsLowered : fsButtonUp, b);
        else
            PaintPushButtonBorder(canvas, b, FShowDownVersion, b);
    } else if (!Grouped()) {
        PaintFaceButtonBorder(canvas, b, GetColor(), FShowDownVersion, b);
    } else if (Pressed()) {
        PaintTintedFrameStyle(canvas, b, GetColor(), fsLowered, b);
    } else {
        PaintFaceButtonBorder(canvas, b, GetColor(), false, b);
    }
    canvas.FillSolidRect(b, GetColor());
}

// Paints in layers: parent background, face, down pattern, caption and picture, focus rectangle.
// The classic and hot-track faces shrink b as they go, so the pattern that follows stays inside
// their borders.
void TKvButton::Paint()
{
    TCanvas& canvas = *GetCanvas();
    if (FTransparent)
        PaintTransparentBackground(canvas);
    canvas.GetPen()->SetWidth(1);
    canvas.GetPen()->SetStyle(psSolid);
    TRect b = GetClientRect();
    const bool themed = ThemedPainting();
    TRect focus = GetClientRect();
    InflateRect(focus, FHotTrack || themed ? -3 : -4, FHotTrack || themed ? -3 : -4);
    if (Grouped() && Pressed())
        OffsetRect(focus, 1, 1);
    // The focused button is drawn as the default one even before a focus message has updated
    // FActive.
    const bool drawnDefault = FActive || Focused();
    if (themed)
        PaintThemedFace(canvas, b, drawnDefault);
    else if (FHotTrack)
        PaintHotTrackFace(canvas, b, drawnDefault);
    else
        PaintClassicFace(canvas, b, drawnDefault);
    if (FState == bsExclusive && FShowDownPattern) {
        const auto pattern = CreateDownPattern();
        // The brush gets a TDib of its own, because the bitmap is destroyed at the end of this
        // block. The pattern is taken off again so that later fills are plain.
        canvas.GetBrush()->SetPattern(std::make_shared<const TDib>(pattern->GetDib()));
        canvas.FillRect(b);
        canvas.GetBrush()->SetPattern(nullptr);
        canvas.GetBrush()->SetStyle(bsSolid);
    }
    canvas.SetFont(GetFont());
    canvas.GetBrush()->SetColor(GetColor());
    DrawContent();
    // The focus rectangle comes last, on top of the content, and is left out while Windows hides
    // focus cues.
    if (!FocusCuesHidden() && Focused() && FShowFocusRect) {
        TRect ignored;
        PaintDottedRect(canvas, focus, clNone, ignored);
    }
}

// ===========================================================================
// TKvBitBtn

namespace {

// What choosing a kind sets on the button. Caption is UTF-8 text, as "&Não" needs, and Resource is
// the name under which the picture is registered and looked up.
struct TKindInfo {
    bool Default;
    bool Cancel;
    TModalResult ModalResult;
    const char* Caption;
    const char* Resource;
};

const TKindInfo& KindInfo(TBitBtnKind kind)
{
    // Indexed directly by TBitBtnKind, so the rows must keep the order of that enumeration. A new
    // kind needs a row here, a larger cache in KindGlyph and a picture in DrawKindPicture.
    static const std::array<TKindInfo, 11> kinds = {{
        {false, false, mrNone, "", ""},
        {true, false, mrOk, "OK", "KVCOMMON_OK"},
        {false, true, mrCancel, "Cancelar", "KVCOMMON_CANCEL"},
        {false, false, mrNone, "&Ajuda", "KVCOMMON_HELP"},
        {true, false, mrYes, "&Sim", "KVCOMMON_YES"},
        {false, true, mrNo, "&Não", "KVCOMMON_NO"},
        {false, false, mrNone, "&Fechar", "KVCOMMON_CLOSE"},
        {false, false, mrAbort, "Abortar", "KVCOMMON_ABORT"},
        {false, false, mrRetry, "&Repetir", "KVCOMMON_RETRY"},
        {false, false, mrIgnore, "&Ignorar", "KVCOMMON_IGNORE"},
        {false, false, mrAll, "&Todos", "KVCOMMON_ALL"},
    }};
    return kinds[kind];
}

// The kind glyphs, loaded from their resources on first use and shared.
TBitmap* KindGlyph(TBitBtnKind kind)
{
    static std::array<std::unique_ptr<TBitmap>, 11> cache;
    // A slot is filled only after the bitmap has loaded, so a failure leaves it empty and the next
    // call tries again. The cache keeps ownership; callers copy from the pointer, as SetKind does
    // with Assign.
    if (!cache[kind]) {
        const QString name = QString::fromLatin1(KindInfo(kind).Resource);
        const std::optional<QByteArray> bytes = FindResource(name);
        if (!bytes)
            throw EInvalidOperation(QStringLiteral("TKvBitBtn.SetKind: resource %1 not found").arg(name));
        TBytesStream stream(*bytes);
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->LoadFromStream(stream);
        cache[kind] = std::move(bitmap);
    }
    return cache[kind].get();
}

// Our pictures of the kinds: two 16 x 16 cells (normal, then disabled in the
// shadow colour) on an olive key colour that the bottom-left pixel names.
void DrawKindPicture(TCanvas& c, TBitBtnKind kind, int32_t x0, TColor ink)
{
    // clNone keeps the picture's own colours. Any other ink replaces them all, which turns the
    // second cell into a one-colour silhouette.
    auto colour = [&](TColor normal) { return ink == clNone ? normal : ink; };
    auto pen = [&](TColor color, int32_t width) {
        c.GetPen()->SetColor(colour(color));
        c.GetPen()->SetWidth(width);
        c.GetPen()->SetStyle(psSolid);
    };
    // The points arrive by value and are moved right by x0, so the same coordinates from 0 to 15
    // serve both cells.
    auto poly = [&](std::vector<TPoint> points) {
        for (TPoint& p : points)
            p.X += x0;
        c.Polyline(points);
    };
    auto fill = [&](TColor color, std::vector<TPoint> points) {
        for (TPoint& p : points)
            p.X += x0;
        c.GetBrush()->SetColor(colour(color));
        // Without a clear pen the polygon would get an outline in the colour and width of the last
        // pen; the solid style is put back for the lines that follow.
        c.GetPen()->SetStyle(psClear);
        c.Polygon(points);
        c.GetPen()->SetStyle(psSolid);
    };
    auto text = [&](TColor color, const QString& s) {
        c.GetFont()->SetName(QStringLiteral("Tahoma"));
        c.GetFont()->SetHeight(-13);
        c.GetFont()->SetStyle({fsBold});
        c.GetFont()->SetColor(colour(color));
        // Transparent text leaves the olive key colour around the sign untouched, so it still
        // drops out when the picture is drawn.
        c.SetBkMode(TRANSPARENT);
        TRect r{x0, 0, x0 + 16, 16};
        DrawText(c, s, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    };
    switch (kind) {
    case bkOK:
    case bkYes:
        pen(clGreen, 3);
        poly({{3, 8}, {6, 12}, {13, 3}});
        break;
    case bkCancel:
    case bkNo:
        pen(clRed, 3);
        poly({{4, 4}, {12, 12}});
        poly({{12, 4}, {4, 12}});
        break;
    case bkHelp:
        text(clNavy, QStringLiteral("?"));
        break;
    case bkClose:
        pen(clNavy, 1);
        poly({{3, 2}, {10, 2}, {10, 14}, {3, 14}, {3, 2}});
        fill(clMaroon, {{8, 8}, {14, 4}, {14, 12}});
        break;
    case bkAbort:
        fill(clRed, {{5, 2}, {11, 2}, {14, 5}, {14, 11}, {11, 14}, {5, 14}, {2, 11}, {2, 5}});
        break;
    case bkRetry:
        pen(clGreen, 2);
        poly({{12, 5}, {9, 3}, {5, 3}, {3, 6}, {3, 10}, {5, 13}, {10, 13}, {12, 11}});
        fill(clGreen, {{9, 1}, {14, 6}, {9, 7}});
        break;
    case bkIgnore:
        pen(clNavy, 2);
        poly({{2, 8}, {13, 8}});
        fill(clNavy, {{10, 4}, {15, 8}, {10, 12}});
        break;
    case bkAll:
        // Three stacked sheets.
        pen(clGreen, 1);
        // The sheets start at 2, 5 and 8. The last one reaches 15 across and 14 down, which still
        // fits the cell of 16.
        for (int32_t d = 0; d < 3; ++d)
            poly({{2 + 3 * d, 2 + 3 * d}, {9 + 3 * d, 2 + 3 * d}, {9 + 3 * d, 8 + 3 * d}, {2 + 3 * d, 8 + 3 * d},
                  {2 + 3 * d, 2 + 3 * d}});
        break;
    case bkCustom:
        break;
    }
}

// Draws each kind from bkOK to bkAll into a 32 by 16 bitmap and registers it in stream form, as
// KindGlyph loads it. bkCustom has no picture and is skipped. No picture may touch the bottom-left
// pixel, as that one names the transparent colour.
void RegisterKindGlyphs()
{
    for (int k = bkOK; k <= bkAll; ++k) {
        const auto kind = TBitBtnKind(k);
        TBitmap bitmap(32, 16);
        bitmap.SetPixelFormat(pf24bit);
        TCanvas& c = *bitmap.GetCanvas();
        c.FillSolidRect({0, 0, 32, 16}, clOlive);
        DrawKindPicture(c, kind, 0, clNone);
        DrawKindPicture(c, kind, 16, clBtnShadow);
        TBytesStream stream;
        bitmap.SaveToStream(stream);
        RegisterResource(QString::fromLatin1(KindInfo(kind).Resource), stream.GetBytes());
    }
}

}  // namespace

VELMIRA_CLASS_INFO(TKvBitBtn, table)
{
    // Shared by Cancel, Default, Glyph, ModalResult and NumGlyphs, the five values besides the
    // caption that SetKind supplies by itself.
    auto custom = [](TKvBitBtn& b) { return b.StoredForCustomKind(); };
    table.Property("Cancel", &TKvBitBtn::GetCancel, &TKvBitBtn::SetCancel).Default(false).Stored(custom);
    // A caption equal to the kind's own need not be stored, since SetKind fills in an empty
    // caption while a form loads.
    table.Property("Caption", &TKvBitBtn::GetCaption, &TKvBitBtn::SetCaption).Stored([](TKvBitBtn& b) {
        return b.GetCaption() != TKvBitBtn::KindCaption(b.GetKind());
    });
    table.Property("Default", &TKvBitBtn::GetDefault, &TKvBitBtn::SetDefault).Default(false).Stored(custom);
    table.Property("Glyph", &TKvBitBtn::GetGlyph, &TKvBitBtn::SetGlyph).Stored(custom);
    table.Property("DisabledIndex", &TKvBitBtn::GetDisabledIndex, &TKvBitBtn::SetDisabledIndex).Default(-1);
    table.Property("ImageIndex", &TKvBitBtn::GetImageIndex, &TKvBitBtn::SetImageIndex).Default(-1);
    table.Property("Images", &TKvBitBtn::GetImages, &TKvBitBtn::SetImages);
    table.Property("Kind", &TKvBitBtn::GetKind, &TKvBitBtn::SetKind).Default(bkCustom);
    table.Property("Layout", &TKvBitBtn::GetLayout, &TKvBitBtn::SetLayout).Default(blGlyphLeft);
    table.Property("Margin", &TKvBitBtn::GetMargin, &TKvBitBtn::SetMargin).Default(2);
    table.Property("ModalResult", &TKvBitBtn::GetModalResult, &TKvBitBtn::SetModalResult).Default(0).Stored(custom);
    table.Property("NumGlyphs", &TKvBitBtn::GetNumGlyphs, &TKvBitBtn::SetNumGlyphs).Default(1).Stored(custom);
    table.Property("Spacing", &TKvBitBtn::GetSpacing, &TKvBitBtn::SetSpacing).Default(4);
}

TKvBitBtn::TKvBitBtn(TComponent* owner)
    : TKvButton(owner), FGlyph(std::make_unique<TBitmap>()), FImagesChangeLink(std::make_unique<TChangeLink>())
{
    FGlyph->OnChange = [this](TObject*) { GlyphChanged(); };
    // A change in the image list repaints the button, while a change of the glyph goes through
    // GlyphChanged, which also counts the cells again.
    FImagesChangeLink->OnChange = [this](TObject*) { Repaint(); };
}

TKvBitBtn::~TKvBitBtn()
{
    // The list refers to the change link, which is destroyed together with this button, so it has
    // to be unregistered first. Notification has already cleared FImages if the list went away
    // earlier.
    if (FImages)
        FImages->UnRegisterChanges(FImagesChangeLink.get());
}

QString TKvBitBtn::KindCaption(TBitBtnKind kind)
{
    return QString::fromUtf8(KindInfo(kind).Caption);
}

void TKvBitBtn::SetGlyph(TBitmap* value)
{
    FGlyph->Assign(value);
    // An own picture makes GetKind report bkCustom until SetKind assigns a kind's picture again.
    FModifiedGlyph = true;
}

// Guesses the number of square cells from the size: 32 by 16 gives 2, while 80 by 16 would give 5
// and falls back to 1. A width that is no multiple of the height, such as 20 by 16, leaves the
// count alone, and a height of 0 is kept out of the division.
void TKvBitBtn::GlyphChanged()
{
    const int32_t w = FGlyph->GetWidth(), h = FGlyph->GetHeight();
    if (h != 0 && w % h == 0) {
        const int32_t n = w / h;
        FNumGlyphs = n >= 1 && n <= 4 ? n : 1;
    }
    Invalidate();
}

// Reports the stored kind only while the button still matches it. A bkOK button whose Cancel is
// set to true reads as bkCustom and reads as bkOK again once Cancel is false. The caption does not
// count, and FKind itself stays unchanged.
TBitBtnKind TKvBitBtn::GetKind() const
{
    if (FKind == bkCustom)
        return bkCustom;
    const TKindInfo& info = KindInfo(FKind);
    const bool matches = GetDefault() == info.Default && GetCancel() == info.Cancel &&
                         GetModalResult() == info.ModalResult && !FModifiedGlyph;
    return matches ? FKind : bkCustom;
}

void TKvBitBtn::SetKind(TBitBtnKind value)
{
    // Both tests are needed: if the button has drifted from its kind, choosing the same kind again
    // has to restore the preset values.
    if (value == FKind && value == GetKind())
        return;
    // Changing to bkCustom keeps the caption, picture and flags the button has at that time.
    if (value != bkCustom) {
        const TKindInfo& info = KindInfo(value);
        SetDefault(info.Default);
        SetCancel(info.Cancel);
        const bool loading = GetComponentState().Contains(csLoading);
        // While a form loads, a caption that has already been read wins over the kind's standard
        // one.
        if (!loading || GetCaption().isEmpty())
            SetCaption(KindCaption(value));
        SetModalResult(info.ModalResult);
        FGlyph->Assign(KindGlyph(value));
        // The registered kind pictures hold a normal and a disabled cell.
        SetNumGlyphs(2);
        FModifiedGlyph = false;
    }
    FKind = value;
    Invalidate();
}

void TKvBitBtn::SetMargin(int32_t value)
{
    // -1 is accepted as the mark for a centred picture; anything lower is ignored and the old
    // margin stays.
    if (value >= -1)
        Store(FMargin, value);
}

void TKvBitBtn::SetNumGlyphs(int32_t value)
{
    // Keeping the count between 1 and 4 matters because the glyph's width is divided by it.
    Store(FNumGlyphs, std::clamp(value, 1, 4));
}

void TKvBitBtn::SetImages(TCustomImageList* value)
{
    if (FImages == value)
        return;
    // The old list must let go of the button before the field changes. The new one gets both
    // registrations: the change link for repaints and the free notification that lets Notification
    // clear the pointer.
    if (FImages) {
        FImages->UnRegisterChanges(FImagesChangeLink.get());
        FImages->RemoveFreeNotification(this);
    }
    FImages = value;
    if (FImages) {
        FImages->RegisterChanges(FImagesChangeLink.get());
        FImages->FreeNotification(this);
    }
    Invalidate();
}

void TKvBitBtn::Notification(TComponent* component, TOperation operation)
{
    TKvButton::Notification(component, operation);
    // The list is being destroyed, so the pointer is just dropped here, with no call back into the
    // list.
    if (operation == opRemove && component == FImages)
        FImages = nullptr;
}

void TKvBitBtn::ActionChange(TObject* sender, bool checkDefaults)
{
    // With checkDefaults set, an image index chosen on the button itself is kept; only the unset
    // value of -1 takes the action's index.
    if (auto* action = dynamic_cast<TCustomAction*>(sender); action && (!checkDefaults || FImageIndex == -1))
        SetImageIndex(action->GetImageIndex());
    TKvButton::ActionChange(sender, checkDefaults);
}

void TKvBitBtn::ChangeScale(int32_t M, int32_t D)
{
    // -1 is no distance but the mark of a centred picture.
    if (FMargin != -1)
        SetMargin(MulDiv(FMargin, M, D));
    // Scaling from 96 to 144 turns a spacing of 4 into 6 and a margin of 2 into 3.
    SetSpacing(MulDiv(FSpacing, M, D));
    TKvButton::ChangeScale(M, D);
}

bool TKvBitBtn::HasPicture() const
{
    return (FImages && FImageIndex != -1) || !FGlyph->GetEmpty();
}

TButtonLayout TKvBitBtn::EffectiveLayout() const
{
    // Only a picture on the left is mirrored for right-to-left reading; one placed on the right
    // stays there.
    return UseRightToLeftReading() && FLayout == blGlyphLeft ? blGlyphRight : FLayout;
}

// The image list comes before the glyph. A glyph's width covers all its cells, so 32 by 16 with
// two cells gives 16 by 16.
TPoint TKvBitBtn::GetGlyphSize() const
{
    if (FImages && FImageIndex != -1)
        return {FImages->GetWidth(), FImages->GetHeight()};
    if (FGlyph->GetEmpty())
        return {0, 0};
    return {FGlyph->GetWidth() / FNumGlyphs, FGlyph->GetHeight()};
}

int32_t TKvBitBtn::MeasureCaptionHeight()
{
    TCanvas& canvas = *GetCanvas();
    canvas.SetFont(GetFont());
    // The TKvButton version is named on purpose: this class's GetCaptionRect calls this method and
    // would recurse.
    TRect r = TKvButton::GetCaptionRect();
    return DrawText(canvas, GetCaption(), r, DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK | DT_VCENTER | DT_CENTER);
}

TRect TKvBitBtn::GetCaptionRect()
{
    TRect c = TKvButton::GetCaptionRect();
    if (!HasPicture())
        return c;
    const TPoint g = GetGlyphSize();
    const TButtonLayout layout = EffectiveLayout();
    if (FMargin >= 0 || layout == blGlyphLeft || layout == blGlyphRight) {
        const int32_t across = layout == blGlyphLeft || layout == blGlyphRight ? g.X : g.Y;
        // With a 16 pixel picture on the left, margin 2 and spacing 4, the caption gives up 22
        // pixels, and its left edge moves from 5 to 27.
        const int32_t room = FMargin + across + FSpacing;
        switch (layout) {
        case blGlyphLeft: c.Left += room; break;
        case blGlyphRight: c.Right -= room; break;
        case blGlyphTop: c.Top += room; break;
        case blGlyphBottom: c.Bottom -= room; break;
        }
        return c;
    }
    const int32_t h = MeasureCaptionHeight();
    // Centres picture, spacing and caption as one block. With a height of 60, a caption of 13, a
    // picture of 16 and a spacing of 4, free is 13; under a picture on top the caption then runs
    // from 5 + 16 + 13 = 34 to 47.
    const int32_t free = (GetHeight() - h - g.Y - FSpacing) / 2;
    c.Top = layout == blGlyphTop ? c.Top + g.Y + free : c.Top + free;
    c.Bottom = c.Top + h;
    return c;
}

TRect TKvBitBtn::GetGlyphRect()
{
    TRect c = TKvButton::GetCaptionRect();
    const bool themed = ThemedPainting();
    // Takes back the pressed shift, and the end of the method adds its own. For a position derived
    // from this rectangle the classic face ends up 1 right and 1 down, the hot-track face does not
    // move, and the themed face ends up 1 to the right.
    if (FShowDownVersion)
        OffsetRect(c, -1, themed ? 0 : -1);
    const TPoint g = GetGlyphSize();
    const TButtonLayout layout = EffectiveLayout();
    // At margin 2 a 16 pixel picture on the left spans 7 to 23, which leaves the spacing of 4
    // before the caption at 27.
    if (FMargin >= 0) {
        switch (layout) {
        case blGlyphLeft: c.Left += FMargin; break;
        case blGlyphRight: c.Left = c.Right - FMargin - g.X; break;
        case blGlyphTop: c.Top += FMargin; break;
        case blGlyphBottom: c.Top = c.Bottom - FMargin - g.Y; break;
        }
    } else if (layout != blGlyphLeft) {
        const int32_t h = layout == blGlyphRight ? 0 : MeasureCaptionHeight();
        const int32_t free = (GetHeight() - h - g.Y - FSpacing) / 2;
        switch (layout) {
        case blGlyphRight: c.Left = c.Right - g.X; break;
        case blGlyphTop: c.Top = free; break;
        default: c.Top += h + free; break;
        }
    }
    // Centres the picture in the other direction. A button height of 25 leaves 15 pixels, and a
    // picture of 16 gives (15 - 16 + 1) / 2 = 0, so it starts at the top of the area.
    if (layout == blGlyphTop || layout == blGlyphBottom)
        c.Left += (c.Width() - g.X + 1) / 2;
    else
        c.Top += (c.Height() - g.Y + 1) / 2;
    TRect glyph{c.Left, c.Top, c.Left + g.X, c.Top + g.Y};
    if (FShowDownVersion)
        OffsetRect(glyph, themed ? 2 : 1, themed ? 0 : 1);
    return glyph;
}

void TKvBitBtn::DrawImageListGlyph(const TRect& rect)
{
    TCanvas& canvas = *GetCanvas();
    // Without a separate disabled image the list is told the enabled state and draws the normal
    // one accordingly. Otherwise the chosen image is drawn as enabled, since it already has the
    // right look.
    if (FDisabledIndex == -1) {
        FImages->Draw(canvas, rect.Left, rect.Top, FImageIndex, GetEnabled());
        return;
    }
    const int32_t index = GetEnabled() ? FImageIndex : FDisabledIndex;
    if (index != -1)
        FImages->Draw(canvas, rect.Left, rect.Top, index, true);
}

void TKvBitBtn::DrawBitmapGlyph(const TRect& rect)
{
    // Cell 0 is the normal look, 1 disabled, 2 held down and 3 staying down in a group. The later
    // cells are tested first and count only if the glyph has them. A disabled 32 by 16 kind
    // picture uses cell 1, the source columns from 16 to 32.
    int32_t cell = 0;
    if (FNumGlyphs == 4 && FState == bsExclusive)
        cell = 3;
    else if (FNumGlyphs >= 3 && FShowDownVersion)
        cell = 2;
    else if (FNumGlyphs >= 2 && !GetEnabled())
        cell = 1;
    const int32_t w = FGlyph->GetWidth() / FNumGlyphs;
    DrawBitmapTransparentStretched(*GetCanvas(), *FGlyph, rect, {cell * w, 0, (cell + 1) * w, FGlyph->GetHeight()},
                                   FGlyph->GetTransparentColor());
}

void TKvBitBtn::DrawContent()
{
    TKvButton::DrawContent();
    // The stored FKind is tested, not GetKind, so a button given a kind keeps drawing its bitmap
    // even after its properties have drifted.
    if (FKind == bkCustom && FImages && FImageIndex != -1)
        DrawImageListGlyph(GetGlyphRect());
    else if (!FGlyph->GetEmpty())
        DrawBitmapGlyph(GetGlyphRect());
}

void RegisterKvButtonClasses()
{
    // The static initialiser makes repeated calls harmless. The pictures go in before the classes,
    // so a form that creates a button with a kind finds its resource.
    static const bool once = [] {
        RegisterKindGlyphs();
        RegisterClasses({TKvButton::ClassInfo(), TKvBitBtn::ClassInfo()});
        return true;
    }();
    (void)once;
}
