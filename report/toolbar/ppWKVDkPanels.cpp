/*
 * Draws panels, text controls and push buttons with the current theme and publishes their
 * properties to form definitions. They build on one another: the panel object gives hot tracking,
 * focus and background, the text object adds measured text and automatic height, and the button
 * adds glyph, groups, drop-down menu and repeated clicks. A mouse press runs up that chain through
 * the inherited handlers, sets the pushed and hover flags, and painting turns those flags into a
 * record for the theme. Changes of text, font or glyph layout end in TextChanged, which repaints
 * and measures again. One timer, shared by the panel objects, notices when the mouse has gone.
 */
#include "report/toolbar/ppWKVDkPanels.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/TextDraw.h"
#include "platform/ui/Forms.h"
#include "platform/ui/InputQueue.h"
#include "report/toolbar/ppWKVPublish.h"
#include "report/toolbar/ppWKVUtils.h"

#include <algorithm>

// The value given to Default is the one a definition leaves out, so it has to agree with what a
// new object starts with; otherwise an omitted property would load as something else.
VELMIRA_CLASS_INFO(TppWKVControlMargins, table)
{
    table.Property("Left", &TppWKVControlMargins::GetLeft, &TppWKVControlMargins::SetLeft).Default(0);
    table.Property("Top", &TppWKVControlMargins::GetTop, &TppWKVControlMargins::SetTop).Default(0);
    table.Property("Right", &TppWKVControlMargins::GetRight, &TppWKVControlMargins::SetRight).Default(0);
    table.Property("Bottom", &TppWKVControlMargins::GetBottom, &TppWKVControlMargins::SetBottom).Default(0);
}

VELMIRA_CLASS_INFO(TppWKVPanelObject, table)
{
    // The panel's own events, which its hot tracking fires.
    table.Property("OnMouseEnter", &TppWKVPanelObject::OnMouseEnter, &TppWKVPanelObject::OnMouseEnter);
    table.Property("OnMouseLeave", &TppWKVPanelObject::OnMouseLeave, &TppWKVPanelObject::OnMouseLeave);
    // A panel starts with a colour of its own; the default says so, so that a
    // panel following its parent's colour is what a definition carries.
    table.Property("ParentColor", &TppWKVPanelObject::GetParentColor, &TppWKVPanelObject::SetParentColor)
        .Default(false);
}

VELMIRA_CLASS_INFO(TppWKVAlignmentPanel, table)
{
    using P = TppWKVAlignmentPanel;
    table.Property("AutoSize", &P::GetAutoSize, &P::SetAutoSize).Default(false);
    table.Property("Margins", &P::GetMargins, &P::SetMargins);
    PublishDragProperties(table);
    PublishDragAndDockEvents(table);
}

// The text object publishes nothing itself; a class below it decides what to show. The cast only
// keeps the unused parameter from raising a warning.
VELMIRA_CLASS_INFO(TppWKVTextObject, table)
{
    (void)table;
}

// Only the settings common to custom buttons are published here. TppWKVButton adds caption, glyph
// layout, menu and timing.
VELMIRA_CLASS_INFO(TppWKVCustomButton, table)
{
    table.Property("BorderSize", &TppWKVCustomButton::GetBorderSize, &TppWKVCustomButton::SetBorderSize).Default(4);
    table.Property("Checked", &TppWKVCustomButton::GetChecked, &TppWKVCustomButton::SetChecked).Default(false);
    table.Property("GroupIndex", &TppWKVCustomButton::GetGroupIndex, &TppWKVCustomButton::SetGroupIndex).Default(0);
    table.Property("ImageIndex", &TppWKVCustomButton::GetImageIndex, &TppWKVCustomButton::SetImageIndex)
        .Default(-1);
    table.Property("Repeating", &TppWKVCustomButton::GetRepeating, &TppWKVCustomButton::SetRepeating)
        .Default(false);
    // A button starts as a tab stop, so a definition carries one that is not.
    table.Property("TabStop", &TppWKVCustomButton::GetTabStop, &TppWKVCustomButton::SetTabStop).Default(true);
}

VELMIRA_CLASS_INFO(TppWKVButton, table)
{
    using B = TppWKVButton;
    table.Property("Alignment", &B::GetAlignment, &B::SetAlignment).Default(taCenter);
    table.Property("AllowAllUnchecked", &B::GetAllowAllUnchecked, &B::SetAllowAllUnchecked).Default(false);
    table.Property("AutoSize", &B::GetAutoSize, &B::SetAutoSize).Default(true);
    table.Property("BiDiMode", &B::GetBiDiMode, &B::SetBiDiMode)
        .Default(bdLeftToRight)
        .Stored(&B::IsBiDiModeStored);
    table.Property("ButtonStyle", &B::GetButtonStyle, &B::SetButtonStyle).Default(bsNormal);
    table.Property("Caption", &B::GetCaption, &B::SetCaption);
    table.Property("DropDownCombo", &B::GetDropdownCombo, &B::SetDropdownCombo).Default(false);
    table.Property("DropDownMenu", &B::GetDropdownMenu, &B::SetDropdownMenu);
    table.Property("GlyphSpacing", &B::GetGlyphSpacing, &B::SetGlyphSpacing).Default(4);
    table.Property("Images", &B::GetImages, &B::SetImages);
    table.Property("Layout", &B::GetLayout, &B::SetLayout).Default(blGlyphLeft);
    table.Property("Margins", [](B& button) { return button.GetMargins(); }, &B::SetMargins);
    table.Property("ModalResult", &B::GetModalResult, &B::SetModalResult).Default(mrNone).TypeName("TModalResult");
    table.Property("ParentBiDiMode", &B::GetParentBiDiMode, &B::SetParentBiDiMode).Default(true);
    table.Property("RepeatDelay", &B::GetRepeatDelay, &B::SetRepeatDelay).Default(400);
    table.Property("RepeatInterval", &B::GetRepeatInterval, &B::SetRepeatInterval).Default(100);
    table.Property("ShowAccelChar", &B::GetShowAccelChar, &B::SetShowAccelChar).Default(true);
    table.Property("SmartFocus", &B::GetSmartFocus, &B::SetSmartFocus).Default(true);
    table.Property("Wrapping", &B::GetWrapping, &B::SetWrapping).Default(twNone).TypeName("TTextWrapping");
    table.Property("OnContextPopup", &B::OnContextPopup, &B::OnContextPopup);
    table.Property("OnDropDown", &B::OnDropDown, &B::OnDropDown);
    PublishDragProperties(table);
    PublishDragAndDockEvents(table);
}

namespace {

// One timer for every panel object: it checks whether the mouse is still
// over the tracked control.
struct THotTracking {
    // Exists only while Users is above zero: the first panel object makes it and the last one
    // destroys it.
    std::unique_ptr<TTimer> Timer;
    int32_t Users = 0;
    // Not owned. At most one panel is tracked at a time, and both MouseLeft and the destructor
    // clear the pointer, so a tick does not reach a destroyed panel.
    TppWKVPanelObject* Tracked = nullptr;
};

// A local static is built on the first call, so a panel created during start-up does not depend on
// the order in which globals are initialised.
THotTracking& HotTracking()
{
    static THotTracking tracking;
    return tracking;
}

// Compares with the window directly under the cursor, so a windowed child or another window lying
// over the control counts as outside it.
bool UnderCursor(const TControl* control) { return FindVCLWindow(GetCursorPos()) == control; }

} // namespace

// Tells the owner only about a real change, so setting the same margin twice causes no second
// layout.
void TppWKVControlMargins::Store(int32_t& field, int32_t value)
{
    if (field == value)
        return;
    field = value;
    Modified();
}

void TppWKVControlMargins::Modified()
{
    if (OnChange)
        OnChange();
}

// Copies the fields directly rather than through the setters, so the owner lays itself out once
// instead of up to four times. The notice goes out even when the values were equal. A source of
// another class is left to the inherited Assign.
void TppWKVControlMargins::Assign(TPersistent* source)
{
    auto* other = dynamic_cast<TppWKVControlMargins*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    FLeft = other->FLeft;
    FTop = other->FTop;
    FRight = other->FRight;
    FBottom = other->FBottom;
    Modified();
}

// ---------------------------------------------------------------------------
// Panel objects

TppWKVPanelObject::TppWKVPanelObject(TComponent* owner) : TCustomControl(owner)
{
    SetParentColor(false);
    // PaintBackground reads clNone as "let the parent show through", so a new panel has no fill of
    // its own.
    SetColor(clNone);
    THotTracking& tracking = HotTracking();
    // The timer starts disabled and runs only while a panel is being tracked, so idle panels cost
    // no ticks.
    if (tracking.Users++ == 0) {
        tracking.Timer = std::make_unique<TTimer>(nullptr);
        tracking.Timer->SetEnabled(false);
        tracking.Timer->SetInterval(125);
        tracking.Timer->OnTimer = [](TObject*) { TrackTick(); };
    }
    AddNexusNotification(this);
}

TppWKVPanelObject::~TppWKVPanelObject()
{
    // Leaves the theme's list first, so no theme change is sent to a half-destroyed control. Then
    // the tracked pointer goes, and the timer too when this was the last user.
    RemoveNexusNotification(this);
    THotTracking& tracking = HotTracking();
    if (tracking.Tracked == this)
        tracking.Tracked = nullptr;
    if (--tracking.Users == 0)
        tracking.Timer.reset();
}

// Polls for the mouse having left, because a control without the capture gets no move message once
// the cursor is outside. With the interval of 125 ms, the leave is noticed about an eighth of a
// second late at most while timer messages are being handled.
void TppWKVPanelObject::TrackTick()
{
    THotTracking& tracking = HotTracking();
    if (tracking.Tracked && !UnderCursor(tracking.Tracked))
        tracking.Tracked->MouseLeft();
}

void TppWKVPanelObject::DoMouseEnter()
{
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TppWKVPanelObject::DoMouseLeave()
{
    if (OnMouseLeave)
        OnMouseLeave(this);
}

// The plain panel's minimum is its current size. TppWKVAlignmentPanel answers from its children
// instead, and asks these two methods of a client-aligned panel inside it.
int32_t TppWKVPanelObject::GetMinHeight() { return GetHeight(); }

int32_t TppWKVPanelObject::GetMinWidth() { return GetWidth(); }

void TppWKVPanelObject::MouseEntered()
{
    // The flag makes OnMouseEnter fire once per stay, although MouseMove and MouseDown call this
    // again and again.
    if (!GetEnabled() || FMouseInControl)
        return;
    FMouseInControl = true;
    DoMouseEnter();
    Invalidate();
}

// Ends the hover state. It has several callers: the timer, a move outside under capture, another
// panel taking over the tracking, SetEnabled and a button's Click. FPushed is left alone, so a
// held button can look pressed again when the mouse returns.
void TppWKVPanelObject::MouseLeft()
{
    if (!GetEnabled() || !FMouseInControl)
        return;
    FMouseInControl = false;
    THotTracking& tracking = HotTracking();
    // Only the tracked panel may stop the shared timer; otherwise one panel's leave would end the
    // tracking of another.
    if (tracking.Tracked == this) {
        tracking.Tracked = nullptr;
        tracking.Timer->SetEnabled(false);
    }
    DoMouseLeave();
    Invalidate();
}

void TppWKVPanelObject::SetEnabled(bool value)
{
    // The leave must come before the inherited call, since MouseLeft does nothing on a disabled
    // panel and the hover would stay on. WM_CANCELMODE then breaks off a press in progress; a
    // button stops its repeat timer on it.
    if (!value && FMouseInControl) {
        MouseLeft();
        Perform(WM_CANCELMODE);
    }
    TCustomControl::SetEnabled(value);
}

void TppWKVPanelObject::PaintBackground(TCanvas& canvas)
{
    if (GetColor() == clNone)
        PaintParentBackground(this, canvas, GetClientRect());
    else
        FillRectColor(canvas, GetClientRect(), GetColor());
}

void TppWKVPanelObject::Paint() { PaintBackground(*GetCanvas()); }

void TppWKVPanelObject::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WKVM_THEMECHANGE:
        // Any phase of the announcement just repaints, because the theme is asked for again at
        // paint time and nothing of it is kept here.
        Invalidate();
        return;
    case WM_ERASEBKGND:
        // The message carries the canvas in WParam. It may belong to a child that wants this
        // panel's background behind itself, so it is used instead of the panel's own canvas.
        PaintBackground(*ParamToPointer<TCanvas>(message.WParam));
        message.Result = 1;
        return;
    case CM_PARENTCOLORCHANGED:
        // A notice with WParam 0 brings no colour. The parent's effective colour is filled in and
        // WParam set to 1 before the inherited handler sees it, so a themed parent's visible
        // colour is used.
        if (message.WParam == 0) {
            message.WParam = 1;
            message.LParam = EffectiveColorOf(GetParent());
        }
        TCustomControl::Dispatch(message);
        Invalidate();
        return;
    default:
        TCustomControl::Dispatch(message);
    }
}

void TppWKVPanelObject::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    TCustomControl::MouseMove(shift, x, y);
    THotTracking& tracking = HotTracking();
    // While the capture is held, moves arrive from outside the control too, so the window under
    // the cursor decides and not the mere arrival of a move.
    if (UnderCursor(this)) {
        if (tracking.Tracked != this) {
            // The old panel leaves first. Its MouseLeft clears Tracked and stops the timer, so
            // both must be set for this panel afterwards.
            if (tracking.Tracked)
                tracking.Tracked->MouseLeft();
            tracking.Tracked = this;
            tracking.Timer->SetEnabled(true);
        }
        MouseEntered();
    } else if (GetCaptureControl() == this) {
        // With the capture held, the leave is handled at once instead of on the next tick, so a
        // pressed button shows as released as soon as the mouse is dragged off it.
        MouseLeft();
    }
}

void TppWKVPanelObject::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    FPushed = true;
    // A press can come without a move before it, for instance when a window opens under a resting
    // mouse, so the hover state is brought up here as well.
    MouseEntered();
    // Without smart focus a press takes the focus outright. With it, the focus moves only when the
    // form's active control already sits under the same parent, so a button elsewhere on the form
    // leaves the focus where the user was working.
    if (CanFocus()) {
        if (!FSmartFocus)
            SetFocus();
        else if (ParentHoldsActiveControl())
            FocusWithoutScrolling();
    }
    Invalidate();
}

// Answers false when there is no form, no active control or no parent, in which case a smart-focus
// press leaves the focus alone.
bool TppWKVPanelObject::ParentHoldsActiveControl() const
{
    TForm* form = GetParentForm(this);
    TWinControl* active = form ? form->GetActiveControl() : nullptr;
    return active && GetParent() && GetParent()->ContainsControl(active);
}

void TppWKVPanelObject::FocusWithoutScrolling()
{
    // DoEnter reads this flag and skips MakeVisible, so the parent does not scroll the control
    // away from under the mouse during a press. It is cleared on an exception too, or later focus
    // changes by keyboard would no longer scroll.
    FDisableScroll = true;
    try {
        SetFocusWithoutScrolling(this);
    } catch (...) {
        FDisableScroll = false;
        throw;
    }
    FDisableScroll = false;
}

// Looks at the direct parent only; a scrolling control further up is not moved from here.
void TppWKVPanelObject::MakeVisible()
{
    if (auto* scrolling = dynamic_cast<TScrollingWinControl*>(GetParent()))
        scrolling->ScrollInView(this);
}

void TppWKVPanelObject::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (button == mbLeft) {
        FPushed = false;
        Invalidate();
    }
    TCustomControl::MouseUp(button, shift, x, y);
}

void TppWKVPanelObject::KeyDown(uint16_t& key, TShiftState shift)
{
    // Space only shows the pressed state here. The click comes on the release, as it does with the
    // mouse.
    if (FSpaceAsClick && key == VK_SPACE) {
        FPushed = true;
        Invalidate();
    }
    TCustomControl::KeyDown(key, shift);
}

void TppWKVPanelObject::KeyUp(uint16_t& key, TShiftState shift)
{
    // Requiring FPushed means that Space pressed in another control and released here does not
    // click. DoExit clears the flag, so moving the focus away while Space is down gives the click
    // up.
    if (FSpaceAsClick && key == VK_SPACE && FPushed) {
        FPushed = false;
        Invalidate();
        Click();
    }
    TCustomControl::KeyUp(key, shift);
}

void TppWKVPanelObject::DoEnter()
{
    if (!FDisableScroll)
        MakeVisible();
    Invalidate();
    TCustomControl::DoEnter();
}

void TppWKVPanelObject::DoExit()
{
    FPushed = false;
    Invalidate();
    TCustomControl::DoExit();
}

// ---------------------------------------------------------------------------
// Alignment panel

TppWKVAlignmentPanel::TppWKVAlignmentPanel(TComponent* owner) : TppWKVPanelObject(owner)
{
    // Margins act through AdjustClientRect, so the children must be aligned again as well as the
    // panel repainted.
    FMargins.OnChange = [this] {
        Realign();
        Invalidate();
    };
}

void TppWKVAlignmentPanel::AdjustClientRect(TRect& rect)
{
    TppWKVPanelObject::AdjustClientRect(rect);
    rect = FMargins.Inset(rect);
}

// Switching it on fits the panel at once. Switching it off leaves the present size.
void TppWKVAlignmentPanel::SetAutoSize(bool value)
{
    if (value == FAutoSize)
        return;
    FAutoSize = value;
    if (value)
        AdjustToChildren();
}

// The inherited call places the children first, since their resulting positions are what the
// automatic size is computed from.
void TppWKVAlignmentPanel::AlignControls(TControl* control, TRect& rect)
{
    TppWKVPanelObject::AlignControls(control, rect);
    if (FAutoSize)
        AdjustToChildren();
}

// Fits each direction on its own. Top and bottom children settle the height, left and right ones
// the width, and a client child both. Freely placed children count only in a direction that no
// aligned child settles, and a direction with neither keeps its size. Hidden children are ignored,
// so a panel with no visible children stays as it is.
void TppWKVAlignmentPanel::AdjustToChildren()
{
    if (FAutoSizing || GetComponentState().Contains(csLoading))
        return;
    bool heightFromAligned = false, widthFromAligned = false, placedFreely = false;
    int32_t freeRight = 0, freeBottom = 0;
    for (int32_t i = 0; i < GetControlCount(); ++i) {
        const TControl* control = GetControl(i);
        if (!control->GetVisible())
            continue;
        switch (control->GetAlign()) {
        case alTop:
        case alBottom:
            heightFromAligned = true;
            break;
        case alLeft:
        case alRight:
            widthFromAligned = true;
            break;
        case alClient:
            heightFromAligned = widthFromAligned = true;
            break;
        default:
            placedFreely = true;
            freeRight = std::max(freeRight, control->GetLeft() + control->GetWidth());
            freeBottom = std::max(freeBottom, control->GetTop() + control->GetHeight());
            break;
        }
    }
    // With a right margin of 4 and a free child at left 10, 50 wide, the width becomes 10 + 50 + 4
    // = 64. The left margin is not added, because the child's position already contains it.
    const int32_t width = widthFromAligned   ? GetMinWidth()
                          : placedFreely ? freeRight + FMargins.GetRight()
                                         : GetWidth();
    const int32_t height = heightFromAligned  ? GetMinHeight()
                           : placedFreely ? freeBottom + FMargins.GetBottom()
                                          : GetHeight();
    // SetBounds can align the children again, which leads back here through AlignControls; the
    // flag ends that loop. It is reset on an exception too, or the panel would stop sizing itself.
    FAutoSizing = true;
    try {
        SetBounds(GetLeft(), GetTop(), width, height);
    } catch (...) {
        FAutoSizing = false;
        throw;
    }
    FAutoSizing = false;
}

void TppWKVAlignmentPanel::Paint()
{
    TppWKVPanelObject::Paint();
    // The dithered frame marks the panel's edge in the designer only, where an empty panel would
    // otherwise be invisible against its parent.
    if (!GetComponentState().Contains(csDesigning))
        return;
    TCanvas& canvas = *GetCanvas();
    canvas.GetBrush()->SetData(CreateDitherBrush(clBtnFace, clBtnShadow));
    canvas.FrameRect(GetClientRect());
}

// Adds up what stacks vertically: margins, then top and bottom children. Margins of 5 and 5 with
// children 20 and 30 high give 60. A client child adds its own minimum if it is a panel object,
// which recurses through nested alignment panels, and adds nothing otherwise, since its current
// height merely follows this panel.
int32_t TppWKVAlignmentPanel::GetMinHeight()
{
    int32_t result = FMargins.GetTop() + FMargins.GetBottom();
    for (int32_t i = 0; i < GetControlCount(); ++i) {
        TControl* control = GetControl(i);
        if (!control->GetVisible())
            continue;
        if (control->GetAlign() == alTop || control->GetAlign() == alBottom)
            result += control->GetHeight();
        else if (control->GetAlign() == alClient)
            result += dynamic_cast<TppWKVPanelObject*>(control)
                          ? static_cast<TppWKVPanelObject*>(control)->GetMinHeight()
                          : 0;
    }
    return result;
}

// The same sum across: left and right children plus the minimum width of a client-aligned panel
// object.
int32_t TppWKVAlignmentPanel::GetMinWidth()
{
    int32_t result = FMargins.GetLeft() + FMargins.GetRight();
    for (int32_t i = 0; i < GetControlCount(); ++i) {
        TControl* control = GetControl(i);
        if (!control->GetVisible())
            continue;
        if (control->GetAlign() == alLeft || control->GetAlign() == alRight)
            result += control->GetWidth();
        else if (control->GetAlign() == alClient)
            result += dynamic_cast<TppWKVPanelObject*>(control)
                          ? static_cast<TppWKVPanelObject*>(control)->GetMinWidth()
                          : 0;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Text object

TppWKVTextObject::TppWKVTextObject(TComponent* owner) : TppWKVPanelObject(owner)
{
    SetWidth(100);
    FMargins.OnChange = [this] { TextChanged(); };
}

void TppWKVTextObject::SetWrapping(TTextTruncation value)
{
    FWrapping = value;
    TextChanged();
}

void TppWKVTextObject::SetShowAccelChar(bool value)
{
    FShowAccelChar = value;
    TextChanged();
}

void TppWKVTextObject::SetAutoSize(bool value)
{
    FAutoSize = value;
    AutoSizeHeight();
}

// The text is stored first, because the measuring started by TextChanged reads it back with
// GetText.
void TppWKVTextObject::SetText(const QString& value)
{
    TppWKVPanelObject::SetText(value);
    TextChanged();
}

// A hook for descendants. It runs on the canvas's font both when measuring and when drawing, so a
// change made here, such as a larger size, is counted in the automatic height.
void TppWKVTextObject::AdjustFont(TFont*) {}

// An empty rectangle means that no focus frame is drawn.
TRect TppWKVTextObject::GetFocusRect(const TRect&) { return {}; }

// Extra room inside FMargins that the text must leave free; a button returns its border, glyph and
// arrow here.
TRect TppWKVTextObject::GetTextMargins() { return {}; }

uint32_t TppWKVTextObject::TextFlags() const
{
    uint32_t flags = DT_NOCLIP;
    const TAlignment alignment = GetTextAlignment();
    const bool mirrored = UseRightToLeftAlignment();
    // Mirroring swaps left and right but not centre. Left-justified text in a mirrored control
    // gets DT_RIGHT, while right-justified text there gets no flag and so falls to the left, the
    // default.
    if (alignment == taCenter)
        flags |= DT_CENTER;
    else if ((alignment == taRightJustify) != mirrored)
        flags |= DT_RIGHT;
    switch (FWrapping) {
    case twNone:
        flags |= DT_SINGLELINE;
        break;
    case twEndEllipsis:
        flags |= DT_SINGLELINE | DT_END_ELLIPSIS;
        break;
    case twPathEllipsis:
        flags |= DT_SINGLELINE | DT_PATH_ELLIPSIS;
        break;
    case twWrap:
        flags |= DT_WORDBREAK;
        break;
    }
    if (!FShowAccelChar)
        flags |= DT_NOPREFIX;
    return flags;
}

int32_t TppWKVTextObject::DoDrawText(TCanvas& canvas, TRect& rect, uint32_t flags)
{
    QString text = GetText();
    // An empty text, or a lone "&" taken as a prefix, has nothing to measure. The added space
    // gives it the height of one line, so a control without text does not collapse. It is added
    // for measuring only.
    if ((flags & DT_CALCRECT) && (text.isEmpty() || text == QStringLiteral("&")))
        text += QLatin1Char(' ');
    canvas.SetFont(GetFont());
    AdjustFont(canvas.GetFont());
    canvas.GetBrush()->SetStyle(bsClear);
    // Measuring needs no colours, so it takes the plain path even when disabled.
    if ((flags & DT_CALCRECT) || GetEnabled())
        return DrawText(canvas, text, rect, flags);
    // Disabled text is drawn twice: a light copy one pixel right and down, then the dark one over
    // it, for an engraved look. The offset goes to a copy of the rectangle so that the main text
    // keeps its place.
    TRect shadow = rect;
    OffsetRect(shadow, 1, 1);
    canvas.GetFont()->SetColor(clBtnHighlight);
    DrawText(canvas, text, shadow, flags);
    canvas.GetFont()->SetColor(clBtnShadow);
    return DrawText(canvas, text, rect, flags);
}

int32_t TppWKVTextObject::CalcHeight(TCanvas& canvas)
{
    const TRect text = GetTextMargins();
    TRect r = FMargins.Inset(GetClientRect());
    r = TRect(r.Left + text.Left, r.Top + text.Top, r.Right - text.Right, r.Bottom - text.Bottom);
    // DT_CALCRECT draws nothing and writes the needed size back into r, whose width going in is
    // the limit for wrapping. A text 13 high with text margins of 4 and 4 and outer margins of 2
    // and 2 gives 13 + 8 + 4 = 25.
    DoDrawText(canvas, r, TextFlags() | DT_CALCRECT | DT_WORDBREAK);
    return r.Height() + text.Top + text.Bottom + FMargins.GetTop() + FMargins.GetBottom();
}

void TppWKVTextObject::AutoSizeHeight()
{
    // FUpdating keeps the SetHeight below from starting another round. While loading, text, font
    // and margins arrive one after another, so measuring then would use half-set values.
    if (!FAutoSize || FUpdating || GetComponentState().Contains(csLoading))
        return;
    FUpdating = true;
    // Measuring needs a canvas but no pixels, so a tiny bitmap does, and the height can be found
    // before the control has a window.
    TBitmap measure;
    measure.SetSize(8, 8);
    SetHeight(CalcHeight(*measure.GetCanvas()));
    FUpdating = false;
}

void TppWKVTextObject::TextChanged()
{
    Invalidate();
    AutoSizeHeight();
}

void TppWKVTextObject::Dispatch(TMessage& message)
{
    // The inherited handling goes first, so the new font is in place when the text is measured.
    TppWKVPanelObject::Dispatch(message);
    if (message.Msg == CM_FONTCHANGED)
        TextChanged();
}

void TppWKVTextObject::Paint()
{
    TCanvas& canvas = *GetCanvas();
    PaintBackground(canvas);
    if (Focused()) {
        const TRect focus = GetFocusRect(GetClientRect());
        if (!focus.IsEmpty()) {
            canvas.GetFont()->SetColor(clBlack);
            canvas.GetBrush()->SetColor(clWhite);
            canvas.DrawFocusRect(focus);
        }
    }
    const TRect margins = GetTextMargins();
    TRect r = FMargins.Inset(GetClientRect());
    r = TRect(r.Left + margins.Left, r.Top + margins.Top, r.Right - margins.Right, r.Bottom - margins.Bottom);
    // Measuring overwrites the rectangle it is given, so it works on a copy and r keeps the full
    // area for centring.
    TRect measured = r;
    const int32_t height = DoDrawText(canvas, measured, TextFlags() | DT_CALCRECT);
    // Centres the text: an area 30 high and a text 13 high move the top down by 17 / 2 = 8. A text
    // taller than the area gets a negative offset and sticks out above and below, which DT_NOCLIP
    // lets show.
    r.Top += (r.Height() - height) / 2;
    DoDrawText(canvas, r, TextFlags());
}

// ---------------------------------------------------------------------------
// Buttons

TppWKVCustomButton::TppWKVCustomButton(TComponent* owner) : TppWKVTextObject(owner)
{
    FAlignment = taCenter;
    SetSmartFocus(true);
    SetSpaceAsClick(true);
    SetTabStop(true);
    AutoSizeHeight();
}

// The timer's handler holds a pointer to this button, so the timer must go before the button does.
TppWKVCustomButton::~TppWKVCustomButton() { StopRepeat(); }

// For changes that alter the room around the text: repaints and, with automatic size on, finds the
// height again.
void TppWKVCustomButton::Resized() { TextChanged(); }

void TppWKVCustomButton::SetAlignment(TAlignment value)
{
    FAlignment = value;
    Invalidate();
}

void TppWKVCustomButton::SetAllowAllUnchecked(bool value)
{
    FAllowAllUnchecked = value;
    // UpdateGroup also copies the setting to the other buttons of the group, so they stay in
    // agreement.
    UpdateGroup();
}

void TppWKVCustomButton::SetBorderSize(int32_t value)
{
    FBorderSize = value;
    Resized();
}

void TppWKVCustomButton::SetButtonStyle(TButtonStyle value)
{
    FButtonStyle = value;
    Invalidate();
}

void TppWKVCustomButton::SetChecked(bool value)
{
    // The group index may not have been read yet, so the value is kept unchecked against the group
    // rules; Loaded settles it.
    if (GetComponentState().Contains(csLoading)) {
        FChecked = value;
        return;
    }
    // A button outside a group cannot be checked, and one in a group cannot be unchecked this way
    // unless AllowAllUnchecked is set. In such a group the check moves only when a sibling is
    // checked, through UpdateGroup.
    if (value == FChecked || (value && FGroupIndex == 0) || (!value && !FAllowAllUnchecked))
        return;
    FChecked = value;
    // FChecked must already be set here, as UpdateGroup clears the siblings only for a checked
    // button.
    if (value)
        UpdateGroup();
    Invalidate();
}

void TppWKVCustomButton::Loaded()
{
    TppWKVTextObject::Loaded();
    // With all properties read, a check without a group is dropped, and a checked member of a
    // group clears its siblings.
    if (FChecked && FGroupIndex == 0)
        FChecked = false;
    else if (FChecked)
        UpdateGroup();
    if (FParentBiDiMode)
        AdoptParentBiDiMode();
}

void TppWKVCustomButton::SetParentBiDiMode(bool value)
{
    FParentBiDiMode = value;
    if (value)
        AdoptParentBiDiMode();
}

void TppWKVCustomButton::SetBiDiMode(TBiDiMode value)
{
    // Choosing a mode explicitly ends the following of the parent. AdoptParentBiDiMode therefore
    // calls the inherited setter, which leaves the flag alone.
    FParentBiDiMode = false;
    TppWKVTextObject::SetBiDiMode(value);
}

void TppWKVCustomButton::SetParent(TWinControl* value)
{
    TppWKVTextObject::SetParent(value);
    if (FParentBiDiMode)
        AdoptParentBiDiMode();
}

void TppWKVCustomButton::AdoptParentBiDiMode()
{
    // The platform tells no child of a later change of its parent's mode;
    // the button takes it when it is placed, loaded or told to follow.
    if (TWinControl* parent = GetParent())
        TppWKVTextObject::SetBiDiMode(parent->GetBiDiMode());
}

// A group is made of the custom buttons under one parent with the same non-zero index; the same
// index under another parent is a separate group.
void TppWKVCustomButton::UpdateGroup()
{
    if (FGroupIndex == 0 || !GetParent())
        return;
    TWinControl* parent = GetParent();
    for (int32_t i = 0; i < parent->GetControlCount(); ++i) {
        auto* sibling = dynamic_cast<TppWKVCustomButton*>(parent->GetControl(i));
        if (!sibling || sibling == this || sibling->FGroupIndex != FGroupIndex)
            continue;
        // The siblings' fields are written directly. SetChecked(false) would refuse while
        // AllowAllUnchecked is off, and the setters would start UpdateGroup again from each
        // sibling.
        sibling->FAllowAllUnchecked = FAllowAllUnchecked;
        if (FChecked && sibling->FChecked) {
            sibling->FChecked = false;
            sibling->Invalidate();
        }
    }
}

void TppWKVCustomButton::SetDropdownCombo(bool value)
{
    FDropdownCombo = value;
    Resized();
}

void TppWKVCustomButton::SetDropdownMenu(TPopupMenu* value)
{
    if (ReplaceNotifiedReference(this, FDropdownMenu, value))
        Resized();
}

void TppWKVCustomButton::SetGlyphSpacing(int32_t value)
{
    FGlyphSpacing = value;
    Resized();
}

void TppWKVCustomButton::SetGroupIndex(int32_t value)
{
    FGroupIndex = value;
    // A checked button that joins a group takes the check from the buttons already there.
    UpdateGroup();
}

void TppWKVCustomButton::SetImageIndex(int32_t value)
{
    // A repaint is enough, because GetTextMargins and CalcHeight reserve room by the image list's
    // size and not by the index.
    FImageIndex = value;
    Invalidate();
}

void TppWKVCustomButton::SetImages(TCustomImageList* value)
{
    if (ReplaceNotifiedReference(this, FImages, value))
        Resized();
}

void TppWKVCustomButton::SetLayout(TButtonLayout value)
{
    FLayout = value;
    Resized();
}

void TppWKVCustomButton::Notification(TComponent* component, TOperation operation)
{
    // ReplaceNotifiedReference asked for these notices when the menu or image list was set.
    // Clearing the pointers keeps later painting and clicks from using a destroyed object.
    TppWKVTextObject::Notification(component, operation);
    if (operation != opRemove)
        return;
    if (component == FDropdownMenu)
        FDropdownMenu = nullptr;
    if (component == FImages)
        FImages = nullptr;
}

// Without a menu the answer is false at once; with one, OnDropDown has its say. On false, Click
// goes on as an ordinary click.
bool TppWKVCustomButton::DoDropDown()
{
    bool allow = FDropdownMenu != nullptr;
    if (allow && OnDropDown)
        OnDropDown(this, allow);
    return allow;
}

// Describes the button's state for the theme and answers whether a drop-down menu is attached.
bool TppWKVCustomButton::GetButtonInfo(TppWKVItemInfo& info)
{
    info = {};
    info.ViewType = FButtonStyle == bsNormal ? VIEW_TOOLBAR | VIEW_OPAQUE_ITEMS : VIEW_TOOLBAR;
    info.ItemOptions = ITEM_TOOLBAR_STYLE | ITEM_APP_ACTIVE;
    info.Enabled = GetEnabled();
    // Click ends the hover before the menu opens, so an open menu counts as active in its own
    // right and keeps the button lit.
    const bool active = GetMouseInControl() || FMenuVisible;
    // A pressed button whose mouse was dragged off does not show as pushed. With the menu open, an
    // unsplit button stays pushed, while a split one leaves that to its arrow part.
    info.Pushed = FPushed && active && !(SplitWithMenu() && FMenuVisible);
    info.IsPopupParent = FMenuVisible;
    info.Selected = FChecked;
    if (SplitWithMenu())
        info.ComboPart = cpCombo;
    if (active)
        info.HoverKind = hkMouseHover;
    return FDropdownMenu != nullptr;
}

bool TppWKVCustomButton::PointInButton(const TPoint& point) { return PtInRect(ButtonRect(), point); }

TRect TppWKVCustomButton::GetTextMargins()
{
    TRect m(FBorderSize, FBorderSize, FBorderSize, FBorderSize);
    const bool caption = !GetText().isEmpty();
    if (FImages) {
        // Spacing counts only between a glyph and a caption. With a border of 4, an image 16 wide
        // and spacing 4, a glyph on the left gives a left margin of 24, or 20 without a caption.
        const int32_t spacing = caption ? FGlyphSpacing : 0;
        switch (FLayout) {
        case blGlyphLeft:
            m.Left += FImages->GetWidth() + spacing;
            break;
        case blGlyphRight:
            m.Right += FImages->GetWidth() + spacing;
            break;
        case blGlyphTop:
            m.Top += FImages->GetHeight() + spacing;
            break;
        case blGlyphBottom:
            m.Bottom += FImages->GetHeight() + spacing;
            break;
        }
    }
    if (FDropdownMenu) {
        // The split arrow has its own width. A plain arrow gets room on the right, except when a
        // caption stands above or below a glyph; there the caption's measured width is not reduced
        // for it.
        if (FDropdownCombo)
            m.Right += CurrentTheme()->SplitBtnArrowWidth();
        else if (!(caption && FImages && (FLayout == blGlyphTop || FLayout == blGlyphBottom)))
            m.Right += CurrentTheme()->DropdownArrowWidth();
    }
    return m;
}

TRect TppWKVCustomButton::GetFocusRect(const TRect& rect)
{
    TRect r = rect;
    InflateRect(r, -2, -2);
    return r;
}

int32_t TppWKVCustomButton::CalcHeight(TCanvas& canvas)
{
    const int32_t border = 2 * FBorderSize;
    if (!GetText().isEmpty()) {
        // The inherited height already holds the border and a glyph above or below. A glyph at the
        // side needs a comparison instead: a text of 13 + 8 = 21 beside a 16-pixel image needing
        // 24 gives 24.
        int32_t height = TppWKVTextObject::CalcHeight(canvas);
        if (FImages && (FLayout == blGlyphLeft || FLayout == blGlyphRight))
            height = std::max(height, FImages->GetHeight() + border);
        return height;
    }
    if (FImages)
        return FImages->GetHeight() + border;
    // With neither caption nor images the button keeps a minimum of 16: a border of 4 gives 8 and
    // so 16, a border of 10 gives 20.
    return border < 15 ? 16 : border;
}

int32_t TppWKVCustomButton::DoDrawText(TCanvas& canvas, TRect& rect, uint32_t flags)
{
    // Measuring uses the inherited path; only the drawing goes through the theme, so the inherited
    // engraved look for disabled text is not used on buttons.
    if (flags & DT_CALCRECT)
        return TppWKVTextObject::DoDrawText(canvas, rect, flags);
    canvas.SetFont(GetFont());
    AdjustFont(canvas.GetFont());
    // Set after AdjustFont, so the theme receives the font without a colour of the button's own.
    canvas.GetFont()->SetColor(clNone);
    TppWKVItemInfo info;
    GetButtonInfo(info);
    canvas.GetBrush()->SetStyle(bsClear);
    CurrentTheme()->PaintCaption(canvas, rect, info, GetText(), flags, false);
    return rect.Height();
}

void TppWKVCustomButton::Paint()
{
    TCanvas& canvas = *GetCanvas();
    TppWKVTheme& theme = *CurrentTheme();
    PaintBackground(canvas);
    TRect r = ButtonRect();
    TppWKVItemInfo info;
    const bool hasMenu = GetButtonInfo(info);
    if (SplitWithMenu()) {
        // A split button is painted as two pieces. At 100 wide with an arrow width of 12, the body
        // runs from 0 to 88 and the arrow from 88 to 100; the layout below then works within the
        // body.
        const TRect arrow(r.Right - theme.SplitBtnArrowWidth(), r.Top, r.Right, r.Bottom);
        r.Right = arrow.Left;
        TppWKVItemInfo arrowInfo = info;
        arrowInfo.ComboPart = cpSplitRight;
        // Each part has its own pushed state: the arrow while the menu is open, the body for a
        // press without it.
        arrowInfo.Pushed = FMenuVisible;
        theme.PaintButton(canvas, arrow, arrowInfo);
        info.ComboPart = cpSplitLeft;
        info.Pushed = FPushed && !FMenuVisible;
    }
    theme.PaintButton(canvas, r, info);
    if (Focused())
        canvas.DrawFocusRect(GetFocusRect(r));
    InflateRect(r, -FBorderSize, -FBorderSize);
    // The arrow of an unsplit button lies inside the border and takes its width and margin off the
    // room left for glyph and caption.
    if (hasMenu && !FDropdownCombo) {
        const TRect arrow(r.Right - theme.DropdownArrowWidth(), r.Top, r.Right, r.Bottom);
        theme.PaintDropDownArrow(canvas, arrow, info);
        r.Right = arrow.Left - theme.DropdownArrowMargin();
    }
    const bool caption = !GetText().isEmpty();
    const bool image = FImages && FImageIndex >= 0;
    // A missing image counts as zero wide and high with no spacing, so the same sums serve buttons
    // with and without one.
    const int32_t imageW = image ? FImages->GetWidth() : 0;
    const int32_t imageH = image ? FImages->GetHeight() : 0;
    const int32_t spacing = caption && image ? FGlyphSpacing : 0;
    TRect textRect = r;
    // Centred both ways, which is final for a button without a caption. With one, the layout below
    // replaces X or Y and the other stays centred.
    TPoint imageAt{r.Left + (r.Width() - imageW) / 2, r.Top + (r.Height() - imageH) / 2};
    if (caption) {
        TRect measured = r;
        TppWKVTextObject::DoDrawText(canvas, measured, TextFlags() | DT_CALCRECT);
        const int32_t textW = std::min(measured.Width(), r.Width());
        const int32_t textH = measured.Height();
        if (FLayout == blGlyphLeft || FLayout == blGlyphRight) {
            // Glyph and caption are placed as one block. In an area from 0 to 100 with an image of
            // 16, spacing 4 and text 40, the block is 60 wide; centred, it starts at 20 and the
            // text runs from 40 to 80.
            const int32_t block = imageW + spacing + textW;
            // Right to left, the block keeps to the other side.
            TAlignment justify = GetTextAlignment();
            if (UseRightToLeftAlignment() && justify != taCenter)
                justify = justify == taLeftJustify ? taRightJustify : taLeftJustify;
            int32_t left = justify == taLeftJustify    ? r.Left
                           : justify == taRightJustify ? r.Right - block
                                                       : r.Left + (r.Width() - block) / 2;
            // A block wider than the area starts at the left edge, so the overflow falls to the
            // right and the beginning stays visible.
            left = std::max(left, r.Left);
            const int32_t top = r.Top + (r.Height() - textH) / 2;
            if (FLayout == blGlyphLeft) {
                imageAt.X = left;
                textRect = TRect(left + imageW + spacing, top, std::min(r.Right, left + block), top + textH);
            } else {
                textRect = TRect(left, top, left + textW, top + textH);
                imageAt.X = textRect.Right + spacing;
            }
        } else {
            // The same stacked vertically: in a height of 60, an image of 16, spacing 4 and text
            // 13 make 33, so the block starts at 27 / 2 = 13 and the text below the image at 33.
            const int32_t block = imageH + spacing + textH;
            const int32_t top = r.Top + (r.Height() - block) / 2;
            if (FLayout == blGlyphTop) {
                imageAt.Y = top;
                textRect = TRect(r.Left, top + imageH + spacing, r.Right, top + block);
            } else {
                textRect = TRect(r.Left, top, r.Right, top + textH);
                imageAt.Y = textRect.Bottom + spacing;
            }
        }
    }
    if (image) {
        TRect imageRect = Bounds(imageAt.X, imageAt.Y, imageW, imageH);
        theme.PaintImage(canvas, imageRect, info, FImages, FImageIndex);
    }
    if (caption) {
        // Beside the image the text keeps to it; above or below it the
        // text takes the button's justification.
        uint32_t flags = TextFlags();
        if (FLayout == blGlyphLeft)
            flags &= ~(DT_CENTER | DT_RIGHT);
        else if (FLayout == blGlyphRight)
            flags = (flags & ~DT_CENTER) | DT_RIGHT;
        DoDrawText(canvas, textRect, flags | DT_NOCLIP);
    }
}

void TppWKVCustomButton::Click()
{
    // While a repeat timer is held, clicks from elsewhere are swallowed. MouseDown makes its first
    // click before creating the timer, and RepeatTick sets the timer aside around its own.
    if (FRepeating && !FMenuVisible && FRepeatTimer)
        return;
    // Keeps MouseDown from opening the menu again if a press arrives while this click is still
    // running.
    FInClick = true;
    // The new state is unchecked only for a checked button whose group allows that. In other cases
    // it is checked, which SetChecked ignores if it already was.
    if (FGroupIndex != 0 && !FMenuVisible)
        SetChecked(!FChecked || !FAllowAllUnchecked ? true : false);
    // Ends the hover before handlers run, since a handler may open a window or menu over the
    // button.
    MouseLeft();
    // A split button opens its menu only when MouseDown has set FMenuVisible for the arrow part.
    // An unsplit one does so on any click, including one from the keyboard.
    const bool dropDown = FDropdownMenu && (!FDropdownCombo || FMenuVisible);
    if (!dropDown || !DoDropDown()) {
        // The form's result is set before the inherited Click, so an OnClick handler can still
        // change it and keep a dialog open.
        if (FModalResult != 0)
            if (TForm* form = GetParentForm(this))
                form->SetModalResult(FModalResult);
        TppWKVTextObject::Click();
    } else {
        ShowDropdownMenu();
    }
    FInClick = false;
}

void TppWKVCustomButton::ShowDropdownMenu()
{
    // The button still holds the capture from the press; it is released so that the menu can
    // receive the mouse.
    SetCaptureControl(nullptr);
    const TPopupAlignment alignment = FDropdownMenu->GetAlignment();
    FDropdownMenu->SetPopupComponent(this);
    // Runs after a normal close and after an exception alike: the menu gets its alignment back,
    // should showing it have changed that, and the button no longer looks pressed.
    auto afterMenu = [this, alignment] {
        FDropdownMenu->SetAlignment(alignment);
        FPushed = false;
        Invalidate();
        DropPressesOnButton();
    };
    try {
        if (auto* themed = dynamic_cast<TppWKVPopupMenu*>(FDropdownMenu)) {
            // A themed menu gets the whole button in screen coordinates, so it can open above when
            // there is no room below. Other menus just open at the control's lower left corner.
            const TRect r = ButtonRect();
            const TPoint topLeft = ClientToScreen(r.TopLeft());
            themed->PopupEx(Bounds(topLeft.X, topLeft.Y, r.Width(), r.Height()));
        } else {
            const TPoint at = ClientToScreen({0, GetHeight()});
            FDropdownMenu->Popup(at.X, at.Y);
        }
    } catch (...) {
        afterMenu();
        throw;
    }
    afterMenu();
}

// Removes mouse presses on this button that are still waiting when the menu closes. Without this,
// the press on the button that closed the menu would open it again at once.
void TppWKVCustomButton::DropPressesOnButton()
{
    TInputQueue queue;
    TMsg msg;
    if (!queue.PeekMessage(msg))
        return;
    // The number of passes is fixed before the loop starts, so putting messages aside cannot keep
    // it running.
    for (size_t i = queue.HeldCount(); i > 0 && queue.PeekMessage(msg); --i) {
        const uint32_t m = msg.Message;
        const bool press = m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDOWN ||
                           m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDOWN || m == WM_MBUTTONDBLCLK;
        if (press && msg.Control == this)
            queue.RemoveMessage();
        else
            queue.DeferMessage();
    }
}

void TppWKVCustomButton::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TppWKVTextObject::MouseDown(button, shift, x, y);
    if (button != mbLeft || !GetEnabled())
        return;
    const TRect r = ButtonRect();
    // At 100 wide with an arrow width of 12, a press at x below 88 falls in the body and clicks as
    // usual; from 88 on it opens the menu.
    const bool inLeftPart = SplitWithMenu() && x < r.Right - CurrentTheme()->SplitBtnArrowWidth();
    if (FDropdownMenu && !FInClick && !inLeftPart) {
        // Set before Click, which reads it to choose the menu for a split button and to skip the
        // group's toggling. It is cleared on an exception too, or the button would go on painting
        // itself as open.
        FMenuVisible = true;
        Invalidate();
        try {
            Click();
        } catch (...) {
            FMenuVisible = false;
            throw;
        }
        FMenuVisible = false;
        FPushed = false;
        SuppressPendingClick();
        Invalidate();
    } else if (FRepeating) {
        // The first click comes on the press itself and before the timer exists, since Click
        // returns early once it does.
        Click();
        SuppressPendingClick();
        FRepeatTimer = std::make_unique<TTimer>(nullptr);
        FRepeatTimer->SetInterval(static_cast<uint32_t>(FRepeatDelay));
        FRepeatTimer->OnTimer = [this](TObject*) { RepeatTick(); };
    }
}

void TppWKVCustomButton::SuppressPendingClick()
{
    // The click ran on the press; the release must not click again.
    TControlState state = GetControlState();
    state.Exclude(csClicked);
    SetControlState(state);
}

void TppWKVCustomButton::RepeatTick()
{
    // Losing the capture means the press is over even if no release was seen, so the repeat ends
    // for good.
    if (GetCaptureControl() != this) {
        StopRepeat();
        return;
    }
    // The first tick ends the longer delay. With 400 and 100, clicks come at about 0, 400, 500 and
    // 600 ms.
    FRepeatTimer->SetInterval(static_cast<uint32_t>(FRepeatInterval));
    if (!PointInButton(ScreenToClient(GetCursorPos()))) {
        // Paused until the mouse comes back inside.
        FRepeatTimer->SetEnabled(false);
        return;
    }
    if (FPushed) {
        // Holding the timer in a local variable leaves FRepeatTimer empty, which lets this click
        // past the check at the start of Click.
        auto timer = std::move(FRepeatTimer);
        Click();
        FRepeatTimer = std::move(timer);
    }
}

void TppWKVCustomButton::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    TppWKVTextObject::MouseMove(shift, x, y);
    // A timer that exists but is disabled means a paused repeat; with none there is nothing to
    // resume.
    if (FRepeatTimer && !FRepeatTimer->GetEnabled() && PointInButton({x, y}))
        FRepeatTimer->SetEnabled(true);
}

void TppWKVCustomButton::StopRepeat() { FRepeatTimer.reset(); }

void TppWKVCustomButton::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    // The timer goes before the inherited handling, so no tick can click after the release.
    if (button == mbLeft)
        StopRepeat();
    TppWKVTextObject::MouseUp(button, shift, x, y);
}

void TppWKVCustomButton::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_NCHITTEST:
        // A point outside the button's rectangle is passed to what lies beneath. In the designer
        // the whole control stays hit, so it can be selected anywhere.
        if (!GetComponentState().Contains(csDesigning) &&
            !PointInButton(ScreenToClient(LParamToPoint(message.LParam)))) {
            message.Result = HTTRANSPARENT;
            return;
        }
        break;
    case WM_CANCELMODE:
        StopRepeat();
        break;
    case WM_LBUTTONDBLCLK:
        // A second press in quick succession clicks on its release as the
        // first did (the press itself may click at once and clear it).
        if (GetControlStyle().Contains(csClickEvents)) {
            TControlState state = GetControlState();
            state.Include(csClicked);
            SetControlState(state);
        }
        break;
    case CM_DIALOGCHAR:
        // The character counts only if the caption marks it as its accelerator and the button can
        // be used right now. A result of 1 reports it as handled, so no other control acts on it.
        if (GetShowAccelChar() && IsAccel(QChar(static_cast<char16_t>(message.WParam)), GetText()) && GetEnabled() &&
            GetVisible() && CanFocus()) {
            Click();
            message.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    TppWKVTextObject::Dispatch(message);
}

void TppWKVCustomButton::KeyDown(uint16_t& key, TShiftState shift)
{
    // Return without modifier keys clicks on the press, unlike Space, which clicks on the release.
    if (key == VK_RETURN && shift.Empty() && Focused())
        Click();
    TppWKVTextObject::KeyDown(key, shift);
}
