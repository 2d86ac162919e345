/*
 * Backs a timer with a QTimer and draws panels, bevels, shapes, images, paint boxes and splitters
 * on a TCanvas. Setters store a value and then push the change on: the timer starts again or
 * stops, a panel lays out its children again, and bevels, shapes and images invalidate themselves
 * so that Paint works from the new state. Frame3D is the shared edge painter; it shrinks the
 * rectangle it is given, so nested borders come from drawing the outermost first. A splitter works
 * through mouse events instead: a left press picks the neighbour, moves resize it and the release
 * lets it go.
 */
#include "platform/ui/ExtCtrls.h"

#include "platform/graphics/TextDraw.h"
#include "platform/ui/WidgetBridge.h"

#include <QTimer>

#include <algorithm>

VELMIRA_CLASS_INFO(TTimer, table)
{
    table.Property("Enabled", &TTimer::GetEnabled, &TTimer::SetEnabled).Default(true);
    table.Property("Interval", &TTimer::GetInterval, &TTimer::SetInterval).Default(uint32_t(1000));
    table.Property("OnTimer", &TTimer::OnTimer, &TTimer::OnTimer);
}

TTimer::TTimer(TComponent* owner) : TComponent(owner), FTimer(std::make_unique<QTimer>())
{
    // The lambda may capture this because the connection ends with FTimer, which this object owns.
    QObject::connect(FTimer.get(), &QTimer::timeout,
                     [this] { TWidgetBridge::Guarded([this] { Timer(); }, this); });
    UpdateTimer();
}

// Defined here, where QTimer is a complete type, as unique_ptr needs in order to delete it.
TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool value)
{
    FEnabled = value;
    UpdateTimer();
}

void TTimer::SetInterval(uint32_t value)
{
    FInterval = value;
    UpdateTimer();
}

// Brings the QTimer in line with both fields. Starting a running QTimer restarts its countdown, so
// setting even the same interval again delays the next tick.
void TTimer::UpdateTimer()
{
    // An interval of 0 stops the timer; handed to QTimer, it would fire on every pass of the event
    // loop. Larger values are capped at INT32_MAX, since the cast to int could otherwise turn
    // negative.
    if (FEnabled && FInterval != 0)
        FTimer->start(static_cast<int>(std::min<uint32_t>(FInterval, INT32_MAX)));
    else
        FTimer->stop();
}

void TTimer::Timer()
{
    if (OnTimer)
        OnTimer(this);
}

// ---------------------------------------------------------------------------
// Frame3D

void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int32_t width)
{
    TBrush* brush = canvas.GetBrush();
    for (int32_t i = 0; i < width && rect.Width() > 0 && rect.Height() > 0; ++i) {
        brush->SetColor(topColor);
        // The top and left edges stop one pixel short, so the top right and bottom left corners
        // belong to bottomColor.
        canvas.FillRect(TRect(rect.Left, rect.Top, rect.Right - 1, rect.Top + 1));
        canvas.FillRect(TRect(rect.Left, rect.Top, rect.Left + 1, rect.Bottom - 1));
        brush->SetColor(bottomColor);
        canvas.FillRect(TRect(rect.Right - 1, rect.Top, rect.Right, rect.Bottom));
        canvas.FillRect(TRect(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom));
        InflateRect(rect, -1, -1);
    }
}

namespace {

// Takes one bevel off rect. bvSpace uses up the width without drawing, while bvNone uses none;
// FrameWidth counts them the same way.
void BevelFrame(TCanvas& canvas, TRect& rect, TBevelCut cut, int32_t width)
{
    if (cut == bvNone)
        return;
    if (cut == bvSpace) {
        InflateRect(rect, -width, -width);
        return;
    }
    const bool raised = cut == bvRaised;
    Frame3D(canvas, rect, raised ? clBtnHighlight : clBtnShadow, raised ? clBtnShadow : clBtnHighlight, width);
}

} // namespace

// ---------------------------------------------------------------------------
// TCustomPanel

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner)
{
    // csOpaque holds because Paint fills the whole client rectangle before it draws anything else.
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csDoubleClicks,
                     csReplicatable};
    SetBounds(0, 0, 185, 41);
    SetColor(clBtnFace);
}

// The frame's thickness decides where aligned children may lie, so a repaint alone would leave
// them over or away from the new edge.
void TCustomPanel::FrameChanged()
{
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut value)
{
    FBevelInner = value;
    FrameChanged();
}

void TCustomPanel::SetBevelOuter(TBevelCut value)
{
    FBevelOuter = value;
    FrameChanged();
}

void TCustomPanel::SetBevelWidth(int32_t value)
{
    // Checked before the field is written, so a refused value leaves the panel as it was.
    if (value < 1)
        throw EInvalidOperation(QStringLiteral("TCustomPanel.SetBevelWidth: the width must be at least 1"));
    FBevelWidth = value;
    FrameChanged();
}

void TCustomPanel::SetBorderWidth(int32_t value)
{
    if (value < 0)
        throw EInvalidOperation(QStringLiteral("TCustomPanel.SetBorderWidth: the width cannot be negative"));
    FBorderWidth = value;
    FrameChanged();
}

void TCustomPanel::SetBorderStyle(TBorderStyle value)
{
    FBorderStyle = value;
    FrameChanged();
}

void TCustomPanel::SetAlignment(TAlignment value)
{
    FAlignment = value;
    Invalidate();
}

// The thickness of all borders on one side. It must add up to what Paint takes off its rectangle,
// or children and caption would disagree about the inner area. With a single border, both bevels
// of width 1 and a border width of 2 it is 1 + 1 + 2 + 1 = 5.
int32_t TCustomPanel::FrameWidth() const
{
    return (FBorderStyle == bsSingle ? 1 : 0) + (FBevelOuter != bvNone ? FBevelWidth : 0) + FBorderWidth +
           (FBevelInner != bvNone ? FBevelWidth : 0);
}

void TCustomPanel::AdjustClientRect(TRect& rect)
{
    TCustomControl::AdjustClientRect(rect);
    InflateRect(rect, -FrameWidth(), -FrameWidth());
}

void TCustomPanel::Dispatch(TMessage& message)
{
    // The caption is drawn by Paint, so new text shows only after a repaint.
    if (message.Msg == CM_TEXTCHANGED)
        Invalidate();
    TCustomControl::Dispatch(message);
}

void TCustomPanel::Paint()
{
    // Works from the outside in: each step shrinks rect, and the caption is finally placed in what
    // remains.
    TCanvas& canvas = *GetCanvas();
    TRect rect = GetClientRect();
    canvas.GetBrush()->SetColor(GetColor());
    canvas.FillRect(rect);
    if (FBorderStyle == bsSingle)
        Frame3D(canvas, rect, clWindowFrame, clWindowFrame, 1);
    BevelFrame(canvas, rect, FBevelOuter, FBevelWidth);
    InflateRect(rect, -FBorderWidth, -FBorderWidth);
    BevelFrame(canvas, rect, FBevelInner, FBevelWidth);
    if (GetCaption().isEmpty())
        return;
    canvas.SetFont(GetFont());
    // A clear brush keeps the text from painting a background box over the panel.
    canvas.GetBrush()->SetStyle(bsClear);
    uint32_t format = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS;
    format |= FAlignment == taCenter ? DT_CENTER : FAlignment == taRightJustify ? DT_RIGHT : DT_LEFT;
    DrawText(canvas, GetCaption(), rect, format);
}

// ---------------------------------------------------------------------------
// TBevel

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner)
{
    FControlStyle = {csReplicatable};
    SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape value)
{
    FShape = value;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle value)
{
    FStyle = value;
    Invalidate();
}

void TBevel::Paint()
{
    TCanvas& canvas = *GetCanvas();
    // These names fit the lowered style; for a raised one the two colours trade places, and every
    // shape below follows.
    const TColor dark = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
    const TColor light = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
    TRect rect = GetClientRect();
    TBrush* brush = canvas.GetBrush();
    // A line is a dark and a light stripe side by side.
    auto line = [&](const TRect& first, int32_t dx, int32_t dy) {
        brush->SetColor(dark);
        canvas.FillRect(first);
        TRect second = first;
        OffsetRect(second, dx, dy);
        brush->SetColor(light);
        canvas.FillRect(second);
    };
    switch (FShape) {
    case bsBox:
        Frame3D(canvas, rect, dark, light, 1);
        break;
    case bsFrame: {
        // Etched: a dark frame with a light one one pixel further.
        TRect outer(rect.Left + 1, rect.Top + 1, rect.Right, rect.Bottom);
        // The light frame goes first because the two cross at two pixels, where the dark one must
        // win. At 50 by 50 these are (48,1) and (1,48).
        Frame3D(canvas, outer, light, light, 1);
        TRect inner(rect.Left, rect.Top, rect.Right - 1, rect.Bottom - 1);
        Frame3D(canvas, inner, dark, dark, 1);
        break;
    }
    case bsTopLine:
        line(TRect(rect.Left, rect.Top, rect.Right, rect.Top + 1), 0, 1);
        break;
    case bsBottomLine:
        // Starts two rows up so that the second stripe lands on the last row: rows 48 and 49 at a
        // height of 50. The right line does the same with columns.
        line(TRect(rect.Left, rect.Bottom - 2, rect.Right, rect.Bottom - 1), 0, 1);
        break;
    case bsLeftLine:
        line(TRect(rect.Left, rect.Top, rect.Left + 1, rect.Bottom), 1, 0);
        break;
    case bsRightLine:
        line(TRect(rect.Right - 2, rect.Top, rect.Right - 1, rect.Bottom), 1, 0);
        break;
    case bsSpacer:
        break;
    }
}

VELMIRA_CLASS_INFO(TCustomPanel, table) {}

VELMIRA_CLASS_INFO(TPanel, table)
{
    table.Property("Caption", &TPanel::GetCaption, &TPanel::SetCaption);
    table.Property("Alignment", &TPanel::GetAlignment, &TPanel::SetAlignment).Default(taCenter);
    table.Property("BevelInner", &TPanel::GetBevelInner, &TPanel::SetBevelInner).Default(bvNone);
    table.Property("BevelOuter", &TPanel::GetBevelOuter, &TPanel::SetBevelOuter).Default(bvRaised);
    table.Property("BevelWidth", &TPanel::GetBevelWidth, &TPanel::SetBevelWidth).Default(1);
    table.Property("BorderWidth", &TPanel::GetBorderWidth, &TPanel::SetBorderWidth).Default(0);
}

VELMIRA_CLASS_INFO(TBevel, table)
{
    table.Property("Shape", &TBevel::GetShape, &TBevel::SetShape).Default(bsBox);
    table.Property("Style", &TBevel::GetStyle, &TBevel::SetStyle).Default(bsLowered);
}

// ---------------------------------------------------------------------------
// TShape

TShape::TShape(TComponent* owner)
    : TGraphicControl(owner), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>())
{
    FControlStyle = {csReplicatable};
    SetBounds(0, 0, 65, 65);
    // Changing the pen or brush in place bypasses the shape's setters, so their change events
    // trigger the repaint.
    FPen->OnChange = [this](TObject*) { Invalidate(); };
    FBrush->OnChange = [this](TObject*) { Invalidate(); };
}

TShape::~TShape()
{
    // The callbacks capture this, so they are cut before the members and the base class are torn
    // down.
    FPen->OnChange = nullptr;
    FBrush->OnChange = nullptr;
}

void TShape::SetShape(TShapeType value)
{
    FShape = value;
    Invalidate();
}

void TShape::Paint()
{
    TCanvas& canvas = *GetCanvas();
    canvas.SetPen(FPen.get());
    canvas.SetBrush(FBrush.get());
    // The pen's width stays inside the bounds.
    const int32_t inset = FPen->GetWidth() / 2;
    int32_t x = inset;
    int32_t y = inset;
    // The far edge passed to the canvas is exclusive, hence the + 1. At width 65 with a pen of 3,
    // x is 1 and w is 63, so the outline runs from 1 to 64 and its stroke fills 0 to 64.
    int32_t w = GetWidth() - FPen->GetWidth() + 1;
    int32_t h = GetHeight() - FPen->GetWidth() + 1;
    // The equal-sided shapes take the shorter side and centre it along the longer one: 100 by 60
    // with a pen of 1 gives a side of 60 at x = 20.
    if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
        const int32_t side = std::min(w, h);
        x += (w - side) / 2;
        y += (h - side) / 2;
        w = h = side;
    }
    switch (FShape) {
    case stRectangle:
    case stSquare:
        canvas.Rectangle(x, y, x + w, y + h);
        break;
    case stRoundRect:
    case stRoundSquare:
        canvas.RoundRect(x, y, x + w, y + h, std::min(w, h) / 4, std::min(w, h) / 4);
        break;
    case stEllipse:
    case stCircle:
        canvas.Ellipse(x, y, x + w, y + h);
        break;
    }
}

// ---------------------------------------------------------------------------
// TImage

TImage::TImage(TComponent* owner) : TGraphicControl(owner), FPicture(std::make_unique<TPicture>())
{
    FControlStyle = {csCaptureMouse, csClickEvents, csDoubleClicks, csReplicatable};
    SetBounds(0, 0, 105, 105);
    FPicture->OnChange = [this](TObject*) { PictureChanged(); };
}

TImage::~TImage()
{
    FPicture->OnChange = nullptr;
}

// Runs on each change of the picture and when AutoSize is set. A picture without a size leaves the
// bounds alone, so the control does not collapse to nothing.
void TImage::PictureChanged()
{
    if (FAutoSize && FPicture->GetWidth() > 0 && FPicture->GetHeight() > 0)
        SetBounds(GetLeft(), GetTop(), FPicture->GetWidth(), FPicture->GetHeight());
    Invalidate();
}

void TImage::SetStretch(bool value)
{
    FStretch = value;
    Invalidate();
}

void TImage::SetCenter(bool value)
{
    FCenter = value;
    Invalidate();
}

void TImage::SetProportional(bool value)
{
    FProportional = value;
    Invalidate();
}

void TImage::SetAutoSize(bool value)
{
    FAutoSize = value;
    PictureChanged();
}

// Proportional alone only shrinks a picture that is too large; together with Stretch it also
// enlarges a small one. With neither, the picture keeps its own size.
TRect TImage::DestRect() const
{
    int32_t w = FPicture->GetWidth();
    int32_t h = FPicture->GetHeight();
    const int32_t cw = GetWidth();
    const int32_t ch = GetHeight();
    if (FStretch || (FProportional && (w > cw || h > ch))) {
        if (FProportional && w > 0 && h > 0) {
            // The whole picture, as large as fits, its shape kept.
            if (int64_t(cw) * h > int64_t(ch) * w) {
                // Here the control is relatively wider than the picture, so height is the limit;
                // otherwise width is. A 200 by 100 picture in a 105 by 105 control becomes 105 by
                // 52. The products are 64-bit so that large sizes do not overflow.
                w = static_cast<int32_t>(int64_t(ch) * w / h);
                h = ch;
            } else {
                h = static_cast<int32_t>(int64_t(cw) * h / w);
                w = cw;
            }
        } else {
            // Plain stretching, or a picture with a zero side, which has no ratio to keep and
            // would divide by zero.
            w = cw;
            h = ch;
        }
    }
    // Negative when the picture is larger than the control, which then shows its middle: (105 -
    // 200) / 2 = -47.
    const int32_t x = FCenter ? (cw - w) / 2 : 0;
    const int32_t y = FCenter ? (ch - h) / 2 : 0;
    return Bounds(x, y, w, h);
}

void TImage::Paint()
{
    if (TGraphic* graphic = FPicture->GetGraphic(); graphic && !graphic->GetEmpty())
        GetCanvas()->StretchDraw(DestRect(), graphic);
}

VELMIRA_CLASS_INFO(TShape, table)
{
    table.Property("Shape", &TShape::GetShape, &TShape::SetShape).Default(stRectangle);
}

VELMIRA_CLASS_INFO(TImage, table)
{
    table.Property("Stretch", &TImage::GetStretch, &TImage::SetStretch).Default(false);
    table.Property("Center", &TImage::GetCenter, &TImage::SetCenter).Default(false);
    table.Property("Proportional", &TImage::GetProportional, &TImage::SetProportional).Default(false);
    table.Property("AutoSize", &TImage::GetAutoSize, &TImage::SetAutoSize).Default(false);
}

// ---------------------------------------------------------------------------
// TPaintBox

TPaintBox::TPaintBox(TComponent* owner) : TGraphicControl(owner)
{
    FControlStyle = {csCaptureMouse, csClickEvents, csDoubleClicks, csReplicatable};
    SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint()
{
    if (OnPaint)
        OnPaint(this);
}

VELMIRA_CLASS_INFO(TPaintBox, table) {}

// ---------------------------------------------------------------------------
// TSplitter

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner)
{
    FControlStyle = {csCaptureMouse};
    SetAlign(alLeft);
    SetBounds(0, 0, 3, 100);
    SetCursor(crHSplit);
}

bool TSplitter::Vertical() const
{
    return GetAlign() == alLeft || GetAlign() == alRight;
}

// Finds the control to resize: the first visible one in the parent with the same alignment whose
// edge meets the splitter's exactly. A gap of one pixel is no match, and without a parent or a
// match the answer is null, which makes a drag do nothing.
TControl* TSplitter::FindControl() const
{
    TWinControl* parent = GetParent();
    if (!parent)
        return nullptr;
    for (int32_t i = 0; i < parent->GetControlCount(); ++i) {
        TControl* c = parent->GetControl(i);
        if (c == this || !c->GetVisible() || c->GetAlign() != GetAlign())
            continue;
        const bool touches = (GetAlign() == alLeft && c->GetLeft() + c->GetWidth() == GetLeft()) ||
                             (GetAlign() == alRight && c->GetLeft() == GetLeft() + GetWidth()) ||
                             (GetAlign() == alTop && c->GetTop() + c->GetHeight() == GetTop()) ||
                             (GetAlign() == alBottom && c->GetTop() == GetTop() + GetHeight());
        if (touches)
            return c;
    }
    return nullptr;
}

// The pointer along the drag axis in the parent's coordinates. The splitter itself can move as its
// neighbour is resized, so its own coordinates would give a drifting distance.
int32_t TSplitter::ParentPos(int32_t x, int32_t y) const
{
    return Vertical() ? GetLeft() + x : GetTop() + y;
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    // Position and size are taken once per drag, and moves measure from them, so rounding at the
    // minimum size does not build up.
    FControl = FindControl();
    FDownPos = ParentPos(x, y);
    if (FControl)
        FDownSize = Vertical() ? FControl->GetWidth() : FControl->GetHeight();
}

void TSplitter::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    TGraphicControl::MouseMove(shift, x, y);
    if (!FControl)
        return;
    // Dragging toward the control's far side shrinks it.
    int32_t delta = ParentPos(x, y) - FDownPos;
    // A right or bottom neighbour grows as the pointer moves back: from 300 to 280, a width of 200
    // becomes 220.
    if (GetAlign() == alRight || GetAlign() == alBottom)
        delta = -delta;
    const int32_t size = std::max(FDownSize + delta, FMinSize);
    const int32_t current = Vertical() ? FControl->GetWidth() : FControl->GetHeight();
    // Without a real change, as when the drag is held at the minimum, there is no new layout and
    // no OnMoved. Otherwise OnMoved fires during the drag, once per resizing move.
    if (size == current)
        return;
    if (Vertical())
        FControl->SetWidth(size);
    else
        FControl->SetHeight(size);
    if (OnMoved)
        OnMoved(this);
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TGraphicControl::MouseUp(button, shift, x, y);
    // Only the left button ends the drag; releasing another one leaves it running.
    if (button == mbLeft)
        FControl = nullptr;
}

void TSplitter::Paint()
{
    TCanvas& canvas = *GetCanvas();
    canvas.GetBrush()->SetColor(GetColor());
    canvas.FillRect(GetClientRect());
}

VELMIRA_CLASS_INFO(TSplitter, table)
{
    table.Property("MinSize", &TSplitter::GetMinSize, &TSplitter::SetMinSize).Default(30);
}
