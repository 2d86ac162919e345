/*
 * Paints and runs two kinds of button that show a picture beside a caption. Both hold the same
 * glyph object, which picks one picture out of a strip, centres it with the caption, and calls
 * back when the bitmap or the picture count changes so that the button repaints. The push button
 * works out its look from its pressed and enabled state at paint time. The tool button keeps its
 * own pressed, down and mouse-inside flags, set by the mouse handlers and messages and read by its
 * painting; its click changes the down state of the whole group.
 */
#include "platform/ui/Buttons.h"

#include "platform/graphics/TextDraw.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// TButtonGlyph

namespace {

constexpr int32_t GlyphSpacing = 4;

} // namespace

TButtonGlyph::TButtonGlyph() : FGlyph(std::make_unique<TBitmap>())
{
    // Passes the bitmap's own change event on. The test is needed because the owning button sets
    // OnChange only after this constructor has run.
    FGlyph->OnChange = [this](TObject*) {
        if (OnChange)
            OnChange();
    };
}

void TButtonGlyph::SetNumGlyphs(int32_t value)
{
    if (value < 1 || value > 4)
        throw EInvalidOperation(QStringLiteral("TButtonGlyph.SetNumGlyphs: %1 is not 1 to 4").arg(value));
    FNumGlyphs = value;
    if (OnChange)
        OnChange();
}

int32_t TButtonGlyph::GlyphWidth() const
{
    // The division drops leftover columns: a strip 50 wide with 3 pictures gives 16 pixels each.
    return FGlyph->GetEmpty() ? 0 : FGlyph->GetWidth() / FNumGlyphs;
}

void TButtonGlyph::DrawGlyph(TCanvas& canvas, int32_t x, int32_t y, TButtonState state) const
{
    const int32_t width = GlyphWidth();
    const int32_t height = FGlyph->GetHeight();
    const TColor transparent = FGlyph->GetTransparentColor();
    // The state's ordinal picks the picture. With two pictures bsDown (2) falls back to picture 0;
    // with three, bsExclusive (3) borrows the pressed picture 2.
    const auto index = static_cast<int32_t>(state) < FNumGlyphs ? static_cast<int32_t>(state)
                       : state == bsExclusive && FNumGlyphs > 2 ? 2
                                                                : 0;
    // Only a disabled button whose strip has no second picture goes on to the embossed drawing
    // below.
    if (state != bsDisabled || index == 1) {
        canvas.TransparentBlt(Bounds(x, y, width, height), *FGlyph->GetCanvas(), Bounds(index * width, 0, width, height),
                              transparent);
        return;
    }
    // No picture of its own: the shape embossed, light below right, shadow above.
    TCanvas& source = *FGlyph->GetCanvas();
    // The highlight goes first, so the shadow, one pixel up and left of it, covers it where the
    // two overlap.
    for (const auto& [offset, colour] : {std::pair{1, clBtnHighlight}, std::pair{0, clBtnShadow}})
        for (int32_t py = 0; py < height; ++py)
            for (int32_t px = 0; px < width; ++px)
                if (source.GetPixel(px, py) != transparent)
                    canvas.SetPixel(x + px + offset, y + py + offset, ColorToRGB(colour));
}

void TButtonGlyph::Draw(TCanvas& canvas, const TRect& client, const QString& caption, TButtonState state) const
{
    TRect text(0, 0, 0, 0);
    // DT_CALCRECT draws nothing; it only sizes the rectangle to the caption.
    if (!caption.isEmpty())
        DrawText(canvas, caption, text, DT_SINGLELINE | DT_CALCRECT);
    const int32_t glyphWidth = GlyphWidth();
    const int32_t gap = glyphWidth > 0 && !caption.isEmpty() ? GlyphSpacing : 0;
    const int32_t total = glyphWidth + gap + text.Width();
    // In a client 100 wide, a 16-pixel glyph and a 40-pixel caption total 60 with the gap, so the
    // glyph starts at 20 and the caption at 40.
    int32_t x = client.Left + (client.Width() - total) / 2;
    if (glyphWidth > 0) {
        DrawGlyph(canvas, x, client.Top + (client.Height() - FGlyph->GetHeight()) / 2, state);
        x += glyphWidth + gap;
    }
    if (caption.isEmpty())
        return;
    TRect place(x, client.Top, x + text.Width(), client.Bottom);
    canvas.GetBrush()->SetStyle(bsClear);
    constexpr uint32_t format = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
    if (state != bsDisabled) {
        DrawText(canvas, caption, place, format);
        return;
    }
    // A disabled caption is embossed in the same order as the glyph: light copy first, shadow copy
    // over it.
    TRect light = place;
    OffsetRect(light, 1, 1);
    canvas.GetFont()->SetColor(clBtnHighlight);
    DrawText(canvas, caption, light, format);
    canvas.GetFont()->SetColor(clBtnShadow);
    DrawText(canvas, caption, place, format);
}

// ---------------------------------------------------------------------------
// TBitBtn

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner)
{
    FGlyph.OnChange = [this] { Invalidate(); };
}

void TBitBtn::Paint()
{
    TCanvas& canvas = *GetCanvas();
    TRect face = GetClientRect();
    if (GetActive()) {
        canvas.GetBrush()->SetColor(clWindowFrame);
        canvas.FrameRect(face);
        InflateRect(face, -1, -1);
    }
    const bool pressed = IsPressed();
    DrawFrameControl(canvas, face, DFC_BUTTON,
                     DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0) | (GetEnabled() ? 0 : DFCS_INACTIVE));
    canvas.SetFont(GetFont());
    if (pressed)
        OffsetRect(face, 1, 1);
    FGlyph.Draw(canvas, face, GetCaption(), !GetEnabled() ? bsDisabled : pressed ? bsDown : bsUp);
    if (Focused()) {
        // Measured from the client area again, because face may have been shrunk and shifted by
        // now.
        TRect focus = GetClientRect();
        InflateRect(focus, -4, -4);
        canvas.DrawFocusRect(focus);
    }
}

// ---------------------------------------------------------------------------
// TSpeedButton

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner)
{
    FControlStyle = {csCaptureMouse, csClickEvents, csDoubleClicks};
    SetBounds(0, 0, 23, 22);
    SetColor(clBtnFace);
    FGlyph.OnChange = [this] { Invalidate(); };
}

void TSpeedButton::SetFlat(bool value)
{
    FFlat = value;
    Invalidate();
}

void TSpeedButton::SetGroupIndex(int32_t value)
{
    FGroupIndex = value;
    if (value == 0)
        SetDown(false);
}

void TSpeedButton::SetDown(bool value)
{
    if (FGroupIndex == 0 || value == FDown)
        return;
    // A group that keeps one button down lets none go up by itself.
    if (!value && !FAllowAllUp)
        return;
    FDown = value;
    if (value)
        ReleaseGroup();
    Invalidate();
}

void TSpeedButton::ReleaseGroup()
{
    if (!GetParent())
        return;
    for (int32_t i = 0; i < GetParent()->GetControlCount(); ++i)
        if (auto* other = dynamic_cast<TSpeedButton*>(GetParent()->GetControl(i));
            other && other != this && other->FGroupIndex == FGroupIndex && other->FDown) {
            // Written directly, because SetDown(false) would be refused in a group without
            // AllowAllUp.
            other->FDown = false;
            other->Invalidate();
        }
}

void TSpeedButton::Click()
{
    // The state changes before the inherited click runs, so whatever that calls sees the new Down
    // value. Without AllowAllUp, clicking the button that is already down leaves it down.
    if (FGroupIndex != 0) {
        if (!FDown)
            SetDown(true);
        else if (FAllowAllUp) {
            FDown = false;
            Invalidate();
        }
    }
    TGraphicControl::Click();
}

void TSpeedButton::SetPressed(bool value)
{
    if (value == FPressed)
        return;
    FPressed = value;
    Invalidate();
}

void TSpeedButton::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        // Only a message that names this very control counts. The cast takes the address of its
        // TControl part, which is the one compared.
        if (message.LParam == PointerToParam(static_cast<TControl*>(this))) {
            FMouseInside = message.Msg == CM_MOUSEENTER;
            if (FFlat)
                Invalidate();
        }
        break;
    case CM_CANCELMODE:
    case WM_CAPTURECHANGED:
        // The press ended without a mouse release on this control, so the button must come up
        // here.
        SetPressed(false);
        break;
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
        Invalidate();
        break;
    default:
        break;
    }
    TGraphicControl::Dispatch(message);
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (button == mbLeft && GetEnabled())
        SetPressed(true);
    TGraphicControl::MouseDown(button, shift, x, y);
}

void TSpeedButton::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    // While the left button is held, dragging off the button raises it and dragging back presses
    // it again.
    if (GetControlState().Contains(csLButtonDown))
        SetPressed(GetClientRect().Contains(x, y));
    TGraphicControl::MouseMove(shift, x, y);
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (button == mbLeft)
        SetPressed(false);
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TSpeedButton::Paint()
{
    TCanvas& canvas = *GetCanvas();
    TRect face = GetClientRect();
    const bool sunken = FPressed || FDown;
    canvas.GetBrush()->SetColor(GetColor());
    canvas.FillRect(face);
    if (!FFlat) {
        // DFCS_ADJUSTRECT here and BF_ADJUST below shrink face to the inside of the edge, so the
        // dither and the glyph stay within it.
        DrawFrameControl(canvas, face, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (sunken ? DFCS_PUSHED : 0));
    } else if (sunken || (FMouseInside && GetEnabled())) {
        DrawEdge(canvas, face, sunken ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    }
    // A button that stays down shows a lighter face, dithered in the classic look.
    if (FDown && !FPressed) {
        // The starting column depends on the row, so the lit pixels are those where x + y is even,
        // like a chessboard.
        for (int32_t y = face.Top; y < face.Bottom; ++y)
            for (int32_t x = face.Left + (y + face.Left) % 2; x < face.Right; x += 2)
                canvas.SetPixel(x, y, ColorToRGB(clBtnHighlight));
    }
    if (sunken)
        OffsetRect(face, 1, 1);
    canvas.SetFont(GetFont());
    // Disabled wins over the rest. A down button held by the mouse shows the pressed picture and
    // gets bsExclusive only once released.
    const TButtonState state = !GetEnabled() ? bsDisabled : FDown && !FPressed ? bsExclusive : sunken ? bsDown : bsUp;
    FGlyph.Draw(canvas, face, GetCaption(), state);
}

VELMIRA_CLASS_INFO(TBitBtn, table)
{
    table.Property("NumGlyphs", &TBitBtn::GetNumGlyphs, &TBitBtn::SetNumGlyphs).Default(1);
}

VELMIRA_CLASS_INFO(TSpeedButton, table)
{
    table.Property("Caption", &TSpeedButton::GetCaption, &TSpeedButton::SetCaption);
    table.Property("NumGlyphs", &TSpeedButton::GetNumGlyphs, &TSpeedButton::SetNumGlyphs).Default(1);
    table.Property("Flat", &TSpeedButton::GetFlat, &TSpeedButton::SetFlat).Default(false);
    table.Property("GroupIndex", &TSpeedButton::GetGroupIndex, &TSpeedButton::SetGroupIndex).Default(0);
    table.Property("Down", &TSpeedButton::GetDown, &TSpeedButton::SetDown).Default(false);
    table.Property("AllowAllUp", &TSpeedButton::GetAllowAllUp, &TSpeedButton::SetAllowAllUp).Default(false);
}
