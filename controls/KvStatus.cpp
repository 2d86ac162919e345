/*
 * Draws a status bar and its panes, and makes panes blink in step. The bar can scale its panes
 * with its width and paints background, simple caption and size grip, through the platform style
 * or by hand. Each pane joins one shared list, which the first pane creates and the last deletes;
 * the list's timer asks by message which panes blink and sends those the phase. A pane asks its
 * parent bar whether to draw themed, and gives up the pixels over the grip so that the bar gets
 * the mouse there. Automatic pane widths wait for Loaded while properties are read.
 */
#include "controls/KvStatus.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/TextDraw.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Gestures.h"
#include "platform/ui/SizeConstraints.h"

#include <algorithm>
#include <cmath>

// ===========================================================================
// TKvBlinkingControlsList

namespace {

TKvBlinkingControlsList* SharedBlinkList = nullptr;

}  // namespace

// Null while no pane exists, so callers must check. The pointer must not be kept, as the last
// pane's destructor deletes the list.
TKvBlinkingControlsList* BlinkingControls()
{
    return SharedBlinkList;
}

VELMIRA_CLASS_INFO(TKvBlinkingControlsList, table) {}

// The timer has no owner component, so the list alone frees it. It runs for as long as the list
// lives, also while no pane blinks.
TKvBlinkingControlsList::TKvBlinkingControlsList() : FTimer(std::make_unique<TTimer>(nullptr))
{
    FTimer->OnTimer = [this](TObject* sender) { TimerFired(sender); };
    FTimer->SetInterval(FIntervalOff);
    FTimer->SetEnabled(true);
}

TKvBlinkingControlsList::~TKvBlinkingControlsList() = default;

// Duplicates are not filtered: a control added twice needs two removals, and the number of entries
// decides when the list is deleted.
void TKvBlinkingControlsList::Add(TControl* control)
{
    FControls.push_back(control);
}

// Erases one entry and throws when there is none. Pane destructors call this, so the entry made in
// the constructor must still be present: an exception leaving a destructor ends the program.
void TKvBlinkingControlsList::Remove(TControl* control)
{
    const auto it = std::find(FControls.begin(), FControls.end(), control);
    if (it == FControls.end())
        throw EListError(QStringLiteral("TKvBlinkingControlsList.Remove: the control is not registered"));
    FControls.erase(it);
}

// Flips the shared phase, sets the timer's next period, then tells the panes. Intervals changed
// through a pane reach the timer only here, so a new value does not cut short the period under
// way.
void TKvBlinkingControlsList::TimerFired(TObject*)
{
    if (FBlinkState == bsOn) {
        FBlinkState = bsOff;
        FTimer->SetInterval(FIntervalOn);
    } else {
        FBlinkState = bsOn;
        FTimer->SetInterval(FIntervalOff);
    }
    // A handler may free panes (this list too, with the last one): walk a
    // copy and skip whatever left meanwhile.
    const std::vector<TControl*> snapshot = FControls;
    // Kept in a local because a handler may delete this list; once the first message is sent, the
    // loop uses no member of this object.
    const TBlinkState phase = FBlinkState;
    for (TControl* control : snapshot) {
        // Fetched anew for each control, since the previous call may have deleted the list. The
        // pointer from the copy is only compared until the list confirms that the control is still
        // there.
        TKvBlinkingControlsList* list = SharedBlinkList;
        if (!list || std::find(list->FControls.begin(), list->FControls.end(), control) == list->FControls.end())
            continue;
        // The answer 1 marks a blinking pane; the others get no state message and so are not
        // repainted on each tick.
        if (control->Perform(CM_KVBLINKQUERY) == 1)
            control->Perform(CM_KVBLINKSTATE, static_cast<uintptr_t>(phase));
    }
}

// ===========================================================================
// TKvStatusBar

VELMIRA_CLASS_INFO(TKvStatusBar, table)
{
    using B = TKvStatusBar;
    table.Property("AutoScalePanes", &B::GetAutoScalePanes, &B::SetAutoScalePanes).Default(false);
    table.Property("AutoStyle", &B::GetAutoStyle, &B::SetAutoStyle).Default(true);
    table.Property("ShowSizeGrip", &B::GetShowSizeGrip, &B::SetShowSizeGrip).Default(true);
    table.Property("SimpleCaption", &B::GetSimpleCaption, &B::SetSimpleCaption);
    table.Property("SimpleFrameStyle", &B::GetSimpleFrameStyle, &B::SetSimpleFrameStyle).Default(fsFlat);
    table.Property("SimpleStatus", &B::GetSimpleStatus, &B::SetSimpleStatus).Default(false);
    table.Property("Align", &B::GetAlign, &B::SetAlign).Default(alBottom);
    table.Property("BorderInner", &B::GetBorderInner, &B::SetBorderInner).Stored(true);
    table.Property("BorderOuter", &B::GetBorderOuter, &B::SetBorderOuter).Stored(true);
    table.Property("BorderSides", &B::GetBorderSides, &B::SetBorderSides).Stored(true);
    table.Property("BorderWidth", &B::GetBorderWidth, &B::SetBorderWidth).Stored(true);
    table.Property("Height", &B::GetHeight, &B::SetHeight).Stored(true);
    table.Property("VisualStyle", &B::GetVisualStyle, &B::SetVisualStyle).Default(vsWinXP);
}

// Calls the base's border setters by name: the overrides here clear FAutoStyle when a value
// changes, and a new bar must keep the automatic style.
TKvStatusBar::TKvStatusBar(TComponent* owner) : TKvCustomPanel(owner)
{
    SetAlign(alBottom);
    TKvCustomPanel::SetBorderInner(fsNone);
    TKvCustomPanel::SetBorderOuter(fsNone);
    TKvCustomPanel::SetBorderSides(AllSides);
    SetHeight(19);
    SetBorderWidth(0);
}

// A changed border counts as a manual choice: it ends the automatic style, so Loaded will not
// overwrite it. An equal value leaves the flag alone. The outer border and the sides follow the
// same rule.
void TKvStatusBar::SetBorderInner(TFrameStyleEx value)
{
    if (value == GetBorderInner())
        return;
    TKvCustomPanel::SetBorderInner(value);
    FAutoStyle = false;
}

void TKvStatusBar::SetBorderOuter(TFrameStyleEx value)
{
    if (value == GetBorderOuter())
        return;
    TKvCustomPanel::SetBorderOuter(value);
    FAutoStyle = false;
}

void TKvStatusBar::SetBorderSides(const TSides& value)
{
    if (value == GetBorderSides())
        return;
    TKvCustomPanel::SetBorderSides(value);
    FAutoStyle = false;
}

// Goes back to the constructor's borders, height and border width. The border setters clear
// FAutoStyle when they change something, so the flag is saved first and put back last.
void TKvStatusBar::ApplyAutoStyle()
{
    const bool autoStyle = FAutoStyle;
    SetBorderInner(fsNone);
    SetBorderOuter(fsNone);
    SetBorderSides(AllSides);
    SetHeight(19);
    SetBorderWidth(0);
    FAutoStyle = autoStyle;
}

// Runs once the properties are read. If the automatic style is still on, the fixed measures
// replace the streamed ones: a stored height of 30 becomes 19.
void TKvStatusBar::Loaded()
{
    TKvCustomPanel::Loaded();
    if (FAutoStyle)
        ApplyAutoStyle();
}

void TKvStatusBar::SetShowSizeGrip(bool value)
{
    FShowSizeGrip = value;
    Invalidate();
}

void TKvStatusBar::SetSimpleFrameStyle(TFrameStyle value)
{
    // Only the table's styles: a panel's own rounded frame is no status frame.
    if (value <= fsLastFrameStyle)
        Store(FSimpleFrameStyle, value);
}

// The simple caption and the panes exclude each other, so the children are hidden or shown with
// the switch. Leaving simple mode makes all children visible, whatever they were before. Alignment
// is held back so that the bar is laid out once, not once per child.
void TKvStatusBar::SetSimpleStatus(bool value)
{
    if (FSimpleStatus == value)
        return;
    FSimpleStatus = value;
    DisableAlign();
    for (int32_t i = 0; i < GetControlCount(); ++i)
        GetControl(i)->SetVisible(!value);
    EnableAlign();
    Invalidate();
}

// The grip needs a parent form that the user can size: one with a sizeable border that is not
// maximized. Without a form the answer is false.
bool TKvStatusBar::SizeGripValid()
{
    TForm* form = GetParentForm(this);
    return form && (form->GetBorderStyle() == bsSizeable || form->GetBorderStyle() == bsSizeToolWin) &&
           form->GetWindowState() != wsMaximized;
}

TGradientColors TKvStatusBar::GetGradientColors() const
{
    if (GetGradientColorStyle() == gcsCustom)
        return {GetGradientColorStop(), GetGradientColorStart()};
    const TBarColors bar = SchemeBarColors(GetGradientColorStyle());
    return {bar.First, bar.Second};
}

// Without platform styles Top is set outright while the other edges are shifted: a base result of
// 0,0,300,19 becomes -1,1,301,20, or has Top 2 with the simple status. With styles, only the
// simple status is inset. Painting uses this rectangle too, so a change here moves caption and
// grip as well.
void TKvStatusBar::AdjustClientRect(TRect& rect)
{
    TKvCustomPanel::AdjustClientRect(rect);
    if (!StyleServices().Available()) {
        // The panes reach over the bar's edge lines.
        rect.Bottom += 1;
        rect.Top = FSimpleStatus ? 2 : 1;
        rect.Left -= 1;
        rect.Right += 1;
    } else if (FSimpleStatus) {
        // The simple caption keeps off the style's edges.
        rect.Left += 1;
        rect.Top += 1;
        rect.Right -= 1;
    }
}

// The width is compared after the base has applied the bounds, so a request that ends in the same
// width scales nothing. FFirst lets a call through without a change, so that the starting width
// gets recorded.
void TKvStatusBar::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    const int32_t oldWidth = GetWidth();
    TKvCustomPanel::SetBounds(left, top, width, height);
    if (GetWidth() != oldWidth || FFirst)
        ScalePanes();
}

// Gives each child its share of the width change. When the bar goes from 400 to 500, a pane of 100
// has the share 0.25 and grows by 25 to 125. Each width is rounded on its own, so the sum of the
// panes can drift from the bar's width by a few pixels.
void TKvStatusBar::ScalePanes()
{
    const int32_t width = GetWidth();
    // FLastWidth stays as it is here: a bar shrunk from 400 to 30 and then widened to 500 scales
    // once, by 100, and its panes are not squeezed in between.
    if (width < 50)
        return;
    if (FFirst) {
        FFirst = false;
        FDelta = 0;
        FLastWidth = width;
        return;
    }
    FDelta = width - FLastWidth;
    const int32_t count = GetControlCount();
    if (FAutoScalePanes && count > 0 && FDelta != 0) {
        DisableAlign();
        for (int32_t i = 0; i < count; ++i) {
            TControl* child = GetControl(i);
            const float share = FLastWidth > 0 ? float(child->GetWidth()) / float(FLastWidth) : 1.0f / float(count);
            child->SetWidth(child->GetWidth() + static_cast<int32_t>(std::nearbyint(double(FDelta) * share)));
        }
        EnableAlign();
    }
    // Recorded with scaling off too, so that turning AutoScalePanes on later counts only the
    // changes from then on.
    FLastWidth = width;
}

bool TKvStatusBar::Themed() const
{
    return GetVisualStyle() == vsWinXP && StyleServices().Enabled();
}

void TKvStatusBar::DrawSimpleFrame(const TRect& r)
{
    TCanvas& canvas = *GetCanvas();
    if (Themed()) {
        StyleServices().DrawElement(canvas, GetElementDetails(tsPane), r);
        return;
    }
    // Only the classic look draws a frame by hand: the flat style as a cut-corner outline in the
    // adjusted flat colour, the others through the style table. A gradient bar gets none.
    if (GetVisualStyle() != vsClassic)
        return;
    canvas.GetPen()->SetWidth(1);
    if (FSimpleFrameStyle != fsFlat) {
        TRect ignored;
        PaintFrameStyle(canvas, r, FSimpleFrameStyle, ignored);
        return;
    }
    PaintCutCornerFrame(canvas, r, AdjustedColor(GetFlatColor(), GetFlatColorAdjustment()));
}

void TKvStatusBar::DrawSizeGrip(const TRect& g)
{
    TCanvas& canvas = *GetCanvas();
    if (Themed()) {
        StyleServices().DrawElement(canvas, GetElementDetails(tsGripper), {g.Right - 20, g.Top, g.Right, g.Bottom});
        return;
    }
    TColor h = clBtnHighlight, s = clBtnShadow;
    if (GetVisualStyle() == vsGradient) {
        const TBarColors bar = SchemeBarColors(GetGradientColorStyle());
        h = bar.Second;
        s = bar.Third;
    }
    // Distances from the lower right corner: three, two and one dots in columns from right to
    // left. The light squares go first, the shadow squares over them one pixel up and left. With
    // the corner at 300,19 the entry 5,12 puts light at 295,7 and shadow at 294,6, so one pixel of
    // the light is covered.
    static const TPoint light[] = {{5, 12}, {5, 8}, {5, 4}, {9, 8}, {9, 4}, {13, 4}};
    for (const TPoint& p : light)
        canvas.FillSolidRect(Bounds(g.Right - p.X, g.Bottom - p.Y, 2, 2), h);
    for (const TPoint& p : light)
        canvas.FillSolidRect(Bounds(g.Right - p.X - 1, g.Bottom - p.Y - 1, 2, 2), s);
}

void TKvStatusBar::PaintSimpleStatus(const TRect& client)
{
    TCanvas& canvas = *GetCanvas();
    TRect r = client;
    r.Bottom -= 1;
    DrawSimpleFrame(r);
    InflateRect(r, -1, -1);
    if (FSimpleCaption.isEmpty())
        return;
    canvas.SetFont(GetFont());
    canvas.GetBrush()->SetStyle(bsClear);
    canvas.SetTextAlign(TA_LEFT | TA_TOP);
    // Measuring Pp, which has both a tall letter and a descender, puts every caption at the same
    // height whatever letters it holds.
    canvas.TextRect(r, r.Left + 2, r.Top + (r.Height() - canvas.TextHeight(QStringLiteral("Pp"))) / 2, FSimpleCaption);
    canvas.GetBrush()->SetStyle(bsSolid);
}

void TKvStatusBar::Paint()
{
    TRect client = GetClientRect();
    AdjustClientRect(client);
    if (Themed()) {
        // The style paints the whole bar, and the simple caption as its text.
        TCanvas& canvas = *GetCanvas();
        StyleServices().DrawElement(canvas, GetElementDetails(tsStatusRoot), {0, 0, GetWidth(), GetHeight()});
        if (FSimpleStatus && !FSimpleCaption.isEmpty()) {
            canvas.SetFont(GetFont());
            StyleServices().DrawText(canvas, GetElementDetails(tsPane), FSimpleCaption, client,
                                     DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
    } else {
        // The panel's own background and borders come first, as the simple frame and caption are
        // drawn over them.
        TKvCustomPanel::Paint();
        if (FSimpleStatus)
            PaintSimpleStatus(client);
    }
}

// DrawSizeGrip draws on the control's canvas, so PaintOn ties that canvas to the one given while
// the drawing runs.
void TKvStatusBar::PaintSizeGrip(const TCanvas& dc)
{
    if (!FShowSizeGrip || !SizeGripValid())
        return;
    static_cast<TControlCanvas*>(GetCanvas())->PaintOn(dc, [this] {
        TRect grip = GetClientRect();
        AdjustClientRect(grip);
        grip.Bottom -= 1;
        DrawSizeGrip(grip);
    });
}

void TKvStatusBar::Dispatch(TMessage& message)
{
    const bool designing = GetComponentState().Contains(csDesigning);
    switch (message.Msg) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
        // The grip goes over the panes as well.
        TKvCustomPanel::Dispatch(message);
        // For both messages WParam must hold a canvas pointer, as it is dereferenced without a
        // test.
        PaintSizeGrip(*ParamToPointer<TCanvas>(message.WParam));
        return;
    case WM_LBUTTONDOWN: {
        const TPoint p = LParamToPoint(message.LParam);
        if (!designing && FShowSizeGrip && SizeGripValid() && SizeGripRect().Contains(p.X, p.Y)) {
            // The capture is released so that the window system can run its own sizing loop, which
            // the command starts for the form's bottom right corner. The click ends here and
            // reaches no mouse handler of the bar.
            ReleaseCapture();
            if (TForm* form = GetParentForm(this))
                form->Perform(WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, 0);
            return;
        }
        break;
    }
    case WM_SETCURSOR:
        if (!designing && FShowSizeGrip && SizeGripValid()) {
            const TPoint p = MouseClientPos();
            if (SizeGripRect().Contains(p.X, p.Y)) {
                SetWindowCursor(crSizeNWSE);
                // Tells the system that the cursor is set; default handling would otherwise choose
                // one again.
                message.Result = 1;
                return;
            }
        }
        break;
    default:
        break;
    }
    TKvCustomPanel::Dispatch(message);
}

// ===========================================================================
// TKvCustomStatusPane

VELMIRA_CLASS_INFO(TKvCustomStatusPane, table)
{
    using P = TKvCustomStatusPane;
    table.Property("BorderWidth", &P::GetBorderWidth, &P::SetBorderWidth).Default(1);
    // Written only while the pane has a fill of its own. Reading it back clears ParentFillColor
    // through the setter.
    table.Property("FillColor", &P::GetFillColor, &P::SetFillColor)
        .Default(clBtnFace)
        .TypeName("TColor")
        .Stored([](P& p) { return !p.GetParentFillColor(); });
    table.Property("FlatColor", &P::GetFlatColor, &P::SetFlatColor).Default(clBtnShadow).TypeName("TColor");
    table.Property("FlatColorAdjustment", &P::GetFlatColorAdjustment, &P::SetFlatColorAdjustment).Default(30);
    table.Property("FrameStyle", &P::GetFrameStyle, &P::SetFrameStyle).Default(fsFlat);
    table.Property("ParentFillColor", &P::GetParentFillColor, &P::SetParentFillColor).Default(true);
    table.Property("Transparent", &P::GetTransparent, &P::SetTransparent).Default(true);
    table.Property("FrameController", &P::GetFrameController, &P::SetFrameController);
    table.Property("FrameControllerNotifications", &P::GetFrameControllerNotifications,
                   &P::SetFrameControllerNotifications)
        .Default(AllFrameControllerNotifications());
    table.Property("Constraints", &P::GetConstraints, &P::SetConstraints);
    table.Property("DragCursor", &P::GetDragCursor, &P::SetDragCursor).Default(crDrag).TypeName("TCursor");
    table.Property("DragKind", &P::GetDragKind, &P::SetDragKind).Default(dkDrag);
    table.Property("DragMode", &P::GetDragMode, &P::SetDragMode).Default(dmManual);
    // Gestures of a touch screen, as the platform passes them to any control.
    table.Property("Touch", &P::GetTouch, &P::SetTouch);
}

VELMIRA_CLASS_INFO(TKvStatusPane, table)
{
    using P = TKvStatusPane;
    table.Property("Alignment", &P::GetAlignment, &P::SetAlignment).Default(taLeftJustify);
    table.Property("AutoHint", &P::GetAutoHint, &P::SetAutoHint).Default(false);
    table.Property("AutoSize", &P::GetAutoSize, &P::SetAutoSize).Default(false);
    table.Property("Blinking", &P::GetBlinking, &P::SetBlinking).Default(false);
    table.Property("BlinkColor", &P::GetBlinkColor, &P::SetBlinkColor).Default(clHighlight).TypeName("TColor");
    // Both intervals live in the shared list, not in the pane, so the value set last, by whichever
    // pane, holds for all of them.
    table.Property("BlinkIntervalOff", &P::GetBlinkIntervalOff, &P::SetBlinkIntervalOff).Default(uint16_t(500));
    table.Property("BlinkIntervalOn", &P::GetBlinkIntervalOn, &P::SetBlinkIntervalOn).Default(uint16_t(500));
    table.Property("Caption", &P::GetCaption, &P::SetCaption);
    table.Property("CaptionOffset", &P::GetCaptionOffset, &P::SetCaptionOffset).Default(2);
    table.Property("DefaultWidth", &P::GetDefaultWidth, &P::SetDefaultWidth).Default(40);
}

TKvCustomStatusPane::TKvCustomStatusPane(TComponent* owner) : TGraphicControl(owner)
{
    FControlStyle.Exclude(csOpaque);
    SetBounds(0, 0, 100, 20);
    SetParentColor(true);
    FFillColor = GetColor();
    FFontColor = GetFont()->GetColor();
    FCurrentColor = FFontColor;
    // The list is made on demand. Nothing guards the pointer, so panes must be created and freed
    // on one thread.
    if (!SharedBlinkList)
        SharedBlinkList = new TKvBlinkingControlsList;
    SharedBlinkList->Add(this);
}

// Leaves the controller, so that it cannot notify a dead pane, and then the blink list. The last
// pane out deletes the list and clears the pointer, so that the next pane makes a new one.
TKvCustomStatusPane::~TKvCustomStatusPane()
{
    if (FFrameController)
        FFrameController->RemoveControl(this);
    if (SharedBlinkList) {
        SharedBlinkList->Remove(this);
        if (SharedBlinkList->Count() == 0) {
            delete SharedBlinkList;
            SharedBlinkList = nullptr;
        }
    }
}

void TKvCustomStatusPane::SetFrameController(TKvFrameController* value)
{
    TKvFrameController::Relink(this, FFrameController, value);
}

// Drops the link when the controller goes first; the destructor would otherwise call into a
// deleted object.
void TKvCustomStatusPane::Notification(TComponent* component, TOperation operation)
{
    TGraphicControl::Notification(component, operation);
    if (operation == opRemove && component == FFrameController)
        FFrameController = nullptr;
}

void TKvCustomStatusPane::FramingSettingsChanged()
{
    const TKvFrameController* c = FFrameController;
    if (!c || !c->GetFrameVisible())
        return;
    const TKvFrameControllerNotifications& n = FFrameControllerNotifications;
    if (n.Contains(fcpFrameStyle))
        SetFrameStyle(c->GetFrameStyle());
    if (n.Contains(fcpFrameColor)) {
        // Written straight to the fields, as the one Invalidate at the end covers both. The zero
        // replaces the pane's own adjustment, which was meant for its former colour.
        FFlatColor = c->GetFrameColor();
        FFlatColorAdjustment = 0;
    }
    // SetFillColor also ends ParentFillColor, so later changes of the pane's colour no longer
    // overwrite the fill.
    if (n.Contains(fcpColor))
        SetFillColor(c->GetColor());
    if (n.Contains(fcpParentColor))
        SetParentColor(c->GetParentColor());
    Invalidate();
}

// The 500 serves only while no list exists; a living pane has one from its constructor on.
uint16_t TKvCustomStatusPane::GetBlinkIntervalOff() const
{
    return SharedBlinkList ? SharedBlinkList->FIntervalOff : 500;
}

void TKvCustomStatusPane::SetBlinkIntervalOff(uint16_t value)
{
    if (SharedBlinkList)
        SharedBlinkList->FIntervalOff = value;
}

uint16_t TKvCustomStatusPane::GetBlinkIntervalOn() const
{
    return SharedBlinkList ? SharedBlinkList->FIntervalOn : 500;
}

void TKvCustomStatusPane::SetBlinkIntervalOn(uint16_t value)
{
    if (SharedBlinkList)
        SharedBlinkList->FIntervalOn = value;
}

// Turning it off keeps the current width, as AdjustSize then returns at once.
void TKvCustomStatusPane::SetAutoSize(bool value)
{
    FAutoSize = value;
    AdjustSize();
}

void TKvCustomStatusPane::SetDefaultWidth(int32_t value)
{
    FDefaultWidth = value;
    AdjustSize();
}

void TKvCustomStatusPane::SetCaptionOffset(int32_t value)
{
    Store(FCaptionOffset, value);
    AdjustSize();
}

// The message comes back to Dispatch, which repaints and refits the width; an equal text sends
// none.
void TKvCustomStatusPane::SetText(const QString& value)
{
    if (value == FCaption)
        return;
    FCaption = value;
    Perform(CM_TEXTCHANGED);
}

// An explicit fill cuts the tie to the pane's colour, even when the value is the one already in
// use.
void TKvCustomStatusPane::SetFillColor(TColor value)
{
    FParentFillColor = false;
    Store(FFillColor, value);
}

// Switching on takes the colour at once by way of the message. While reading, or without a parent,
// only the flag changes.
void TKvCustomStatusPane::SetParentFillColor(bool value)
{
    if (FParentFillColor == value)
        return;
    FParentFillColor = value;
    if (GetParent() && !GetComponentState().Contains(csReading))
        Perform(CM_PARENTCOLORCHANGED);
}

// Values past fsLastFrameStyle are dropped silently and the old style stays.
void TKvCustomStatusPane::SetFrameStyle(TFrameStyle value)
{
    if (value <= fsLastFrameStyle)
        Store(FFrameStyle, value);
}

// csOpaque tells the platform that the pane covers its whole area, so it has to be off when what
// lies behind must show through.
void TKvCustomStatusPane::SetTransparent(bool value)
{
    FTransparent = value;
    if (value)
        FControlStyle.Exclude(csOpaque);
    else
        FControlStyle.Include(csOpaque);
    Invalidate();
}

// Switching on changes no colour yet; the next tick finds the pane and sets it. Switching off
// restores the normal colour here, because the timer skips a pane that does not blink and would
// leave it in the blink colour.
void TKvCustomStatusPane::SetBlinking(bool value)
{
    if (FBlinking == value)
        return;
    FBlinking = value;
    if (!value) {
        FBlinkState = bsOff;
        FCurrentColor = NormalTextColor();
        Repaint();
    }
}

TColor TKvCustomStatusPane::NormalTextColor() const
{
    return UsingSystemStyle() ? FFontColor : StyledFontColor(sfStatusPanelTextNormal);
}

// Looks at the direct parent only, so a pane on another kind of container draws unthemed.
bool TKvCustomStatusPane::UseThemes() const
{
    const auto* bar = dynamic_cast<const TKvStatusBar*>(GetParent());
    return bar && bar->Themed();
}

void TKvCustomStatusPane::BlinkStateChange(bool blinkPhase)
{
    FBlinkState = blinkPhase ? bsOn : bsOff;
    FCurrentColor = blinkPhase ? FBlinkColor : NormalTextColor();
    Repaint();
}

// An empty caption gives DefaultWidth, otherwise the text is measured. The rectangle starts at 0,
// so Right after DT_CALCRECT is the text's width: 50 pixels of text with BorderWidth 1 and
// CaptionOffset 2 give 2 + 50 + 2 + 6 = 60.
int32_t TKvCustomStatusPane::GetMinWidth()
{
    if (FCaption.isEmpty())
        return FDefaultWidth;
    TCanvas& canvas = *GetCanvas();
    canvas.SetFont(GetFont());
    TRect r = GetClientRect();
    DrawText(canvas, FCaption, r, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
    return 2 * FBorderWidth + r.Right + FCaptionOffset + 6;
}

// Held back while reading, when caption, font and offset may not all be set yet; Loaded calls it
// again.
void TKvCustomStatusPane::AdjustSize()
{
    if (!FAutoSize || GetComponentState().Contains(csReading))
        return;
    SetWidth(GetMinWidth());
}

// On top of BorderWidth the flat, status and popup frames take one pixel, fsNone nothing and the
// rest two. A 100 by 20 pane with a flat frame and BorderWidth 1 gets 2,2,98,18.
TRect TKvCustomStatusPane::GetTextRect() const
{
    int32_t inset = FBorderWidth;
    if (FFrameStyle == fsFlat || FFrameStyle == fsStatus || FFrameStyle == fsPopup)
        inset += 1;
    else if (FFrameStyle != fsNone)
        inset += 2;
    TRect r = GetClientRect();
    InflateRect(r, -inset, -inset);
    return r;
}

void TKvCustomStatusPane::DrawFrame()
{
    TCanvas& canvas = *GetCanvas();
    // The themed branch leaves before the background fill, so Transparent and FrameStyle have no
    // part in it.
    if (UseThemes()) {
        TRect pane = GetClientRect();
        pane.Top += 2;
        StyleServices().DrawElement(canvas, GetElementDetails(tsPane), pane);
        return;
    }
    TRect r{0, 0, GetWidth(), GetHeight()};
    if (!FTransparent)
        canvas.FillSolidRect(r, UsingSystemStyle() ? GetColor() : StyledSystemColor(clBtnFace));
    canvas.GetPen()->SetWidth(1);
    canvas.GetPen()->SetStyle(psSolid);
    InflateRect(r, -FBorderWidth, -FBorderWidth);
    // The line stands at the pane's left edge and is left out for a pane at the bar's left border,
    // where no neighbour needs parting off.
    if (const auto* bar = dynamic_cast<const TKvStatusBar*>(GetParent()); bar && bar->GetVisualStyle() == vsGradient) {
        // Gradient bars separate their panes with a line, not a frame.
        if (GetLeft() > bar->GetBorderWidth()) {
            canvas.GetPen()->SetColor(SchemeBarColors(bar->GetGradientColorStyle()).Third);
            canvas.MoveTo(r.Left, r.Top + 1);
            canvas.LineTo(r.Left, r.Bottom - 1);
        }
        return;
    }
    if (FFrameStyle != fsFlat) {
        PaintFrameStyle(canvas, r, FFrameStyle, r);
        return;
    }
    PaintCutCornerFrame(canvas, r,
                        UsingSystemStyle() ? AdjustedColor(FFlatColor, FFlatColorAdjustment)
                                           : StyledFontColor(sfStatusPanelTextDisabled));
}

// Right-to-left alignment swaps left and right but not centre. x is the anchor for the matching TA
// flag: in a text rectangle from 2 to 98 with CaptionOffset 2 it is 5 for left, 95 for right and
// 50 for centre.
void TKvCustomStatusPane::DrawCaption(const QString& text)
{
    TCanvas& canvas = *GetCanvas();
    const TRect t = GetTextRect();
    TAlignment alignment = FAlignment;
    if (UseRightToLeftAlignment() && alignment != taCenter)
        alignment = alignment == taLeftJustify ? taRightJustify : taLeftJustify;
    int32_t x = t.Left + FCaptionOffset + 1;
    uint32_t align = TA_LEFT;
    if (alignment == taRightJustify) {
        x = t.Right - FCaptionOffset - 1;
        align = TA_RIGHT;
    } else if (alignment == taCenter) {
        x = t.Left + (t.Right - t.Left) / 2;
        align = TA_CENTER;
    }
    canvas.SetFont(GetFont());
    const int32_t y = t.Top + (t.Height() - canvas.TextHeight(QStringLiteral("Pp"))) / 2;
    // The brush decides what goes behind the letters: clear keeps the bar's background or what
    // lies under a transparent pane, solid lays down the fill colour.
    canvas.GetBrush()->SetStyle(bsClear);
    if (UseThemes()) {
        DrawBarBackground(t);
    } else if (!FTransparent) {
        canvas.GetBrush()->SetStyle(bsSolid);
        canvas.GetBrush()->SetColor(UsingSystemStyle() ? FFillColor : StyledSystemColor(clBtnFace));
    }
    canvas.SetTextAlign(align | TA_TOP);
    // Set after SetFont above, which would replace it. A disabled pane shows the disabled colour
    // even in the middle of a blink.
    canvas.GetFont()->SetColor(GetEnabled() ? FCurrentColor
                                            : (UsingSystemStyle() ? clGrayText : StyledFontColor(sfStatusPanelTextDisabled)));
    canvas.TextRect(t, x, y, text);
    canvas.SetTextAlign(TA_LEFT | TA_TOP);
    canvas.GetBrush()->SetStyle(bsSolid);
}

// Needs a parent, which UseThemes has made sure of for the caller. The rectangle t counts from the
// pane, the bitmap from the bar, hence the shift: for a pane at Left 200 a text rectangle starting
// at 2 is taken from column 202. A bitmap as large as the bar is built on every call.
void TKvCustomStatusPane::DrawBarBackground(const TRect& t)
{
    // The bar's element is drawn whole, as its gradients run across the
    // whole bar, and the piece under the text taken from it.
    TWinControl* bar = GetParent();
    TBitmap back(bar->GetWidth(), bar->GetHeight());
    StyleServices().DrawElement(*back.GetCanvas(), GetElementDetails(tsStatusRoot),
                                {0, 0, bar->GetWidth(), bar->GetHeight()});
    TRect source = t;
    OffsetRect(source, GetLeft(), GetTop());
    GetCanvas()->CopyRect(t, *back.GetCanvas(), source);
}

void TKvCustomStatusPane::Paint()
{
    DrawFrame();
    DrawCaption(FCaption);
}

// Settles what waited for the end of reading: first the colours, then the width. A pane with a
// colour of its own becomes opaque, whatever Transparent was read.
void TKvCustomStatusPane::Loaded()
{
    TGraphicControl::Loaded();
    if (!GetParentColor())
        SetTransparent(false);
    FFontColor = GetFont()->GetColor();
    FCurrentColor = NormalTextColor();
    AdjustSize();
}

// True only when the right edge reaches the bar's client edge. Both points go through screen
// coordinates because pane and bar each count from their own corner.
bool TKvCustomStatusPane::InSizeGripZone(const TRect& rect) const
{
    const auto* bar = dynamic_cast<const TKvStatusBar*>(GetParent());
    if (!bar || !bar->GetShowSizeGrip())
        return false;
    const TPoint right = ClientToScreen({rect.Right, rect.Bottom});
    const TPoint barRight = bar->ClientToScreen({bar->GetClientWidth(), 0});
    return right.X >= barRight.X;
}

void TKvCustomStatusPane::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CM_KVBLINKQUERY:
        message.Result = FBlinking ? 1 : 0;
        return;
    case CM_KVBLINKSTATE:
        // Tested again, as BlinkStateChange would otherwise colour a pane that has stopped
        // blinking. WParam 1 means the on phase.
        if (FBlinking)
            BlinkStateChange(message.WParam == 1);
        return;
    case CM_HINTACTION:
        // With AutoHint the hint text becomes the caption, and Result 1 reports it as handled.
        // LParam must point to a QString.
        if (FAutoHint) {
            SetCaption(*ParamToPointer<const QString>(message.LParam));
            message.Result = 1;
            return;
        }
        break;
    case CM_TEXTCHANGED:
        Invalidate();
        AdjustSize();
        return;
    case CM_FONTCHANGED:
        TGraphicControl::Dispatch(message);
        // While loading this is left to Loaded. A blinking pane keeps its present colour until the
        // next tick.
        if (!GetComponentState().Contains(csLoading)) {
            FFontColor = GetFont()->GetColor();
            if (!FBlinking)
                FCurrentColor = NormalTextColor();
            AdjustSize();
        }
        return;
    case CM_COLORCHANGED:
    case CM_PARENTCOLORCHANGED:
        TGraphicControl::Dispatch(message);
        // Read after the base has handled the message, so that the fill takes the new colour and
        // not the one before.
        if (FParentFillColor)
            FFillColor = GetColor();
        Invalidate();
        return;
    case CM_STYLECHANGED:
        TGraphicControl::Dispatch(message);
        FCurrentColor = NormalTextColor();
        Invalidate();
        return;
    case CM_HITTEST: {
        // The base decides first and the code below only narrows its answer. With a bar 300 wide
        // and a pane at 200, gripLeft is 288 - 200 = 88; from there on the pane reports no hit,
        // which leaves the click and the cursor to the bar's Dispatch.
        TGraphicControl::Dispatch(message);
        const TRect client = GetClientRect();
        if (message.Result != HTNOWHERE && InSizeGripZone(client)) {
            auto* bar = static_cast<TWinControl*>(GetParent());
            const TPoint p = LParamToPoint(message.LParam);
            const int32_t gripLeft = ScreenToClient(bar->ClientToScreen({bar->GetClientWidth() - 12, 0})).X;
            // The bar's size grip works through the pane's last pixels.
            if (p.X >= gripLeft && p.Y >= client.Top && p.Y < client.Bottom)
                message.Result = HTNOWHERE;
        }
        return;
    }
    case CM_MOUSEENTER:
        // At design time the message ends here, so the base does not react to the pointer
        // entering.
        if (GetComponentState().Contains(csDesigning))
            return;
        break;
    default:
        break;
    }
    TGraphicControl::Dispatch(message);
}
