#include "lookandfeel/qaStandardLookAndFeelPainter.h"

#include "lookandfeel/qaGeometry.h"

VELMIRA_CLASS_INFO(TqaStandardLookAndFeelPainter, table) {}

namespace {

TRect Inside(const TRect& r, int32_t by = 1)
{
    return RectInflateBy(r, -by, -by, -by, -by);
}

} // namespace

void DrawScrollBarPageArea(TqaCanvas* canvas, const TRect& r, TqaButtonState state)
{
    canvas->FillRect(r, qaScrollBarBitmap(state == qabsPressed ? 1 : 0), false);
    canvas->GetBrush()->SetStyle(bsSolid);
}

QString TqaStandardLookAndFeelPainter::LookAndFeelName()
{
    return QStringLiteral("Standard");
}

TqaLookAndFeelStyle TqaStandardLookAndFeelPainter::LookAndFeelStyle()
{
    return lfsStandard;
}

TColor TqaStandardLookAndFeelPainter::DefaultSchedulerViewContentColor()
{
    return clWindow;
}

int32_t TqaStandardLookAndFeelPainter::BorderSize()
{
    return 2;
}

void TqaStandardLookAndFeelPainter::DrawBorder(TqaCanvas* canvas, const TRect& r)
{
    canvas->DrawComplexFrame(r, clBtnShadow, clBtnHighlight);
    canvas->DrawComplexFrame(Inside(r), cl3DDkShadow, cl3DLight);
}

int32_t TqaStandardLookAndFeelPainter::ButtonBorderSize(TqaButtonState state)
{
    return state == qabsDefault ? 3 : 2;
}

int32_t TqaStandardLookAndFeelPainter::ButtonTextOffset()
{
    return 1;
}

int32_t TqaStandardLookAndFeelPainter::ButtonTextShift()
{
    return 1;
}

void TqaStandardLookAndFeelPainter::DrawRaisedBorder(TqaCanvas* canvas, const TRect& r)
{
    canvas->DrawComplexFrame(r, clBtnHighlight, cl3DDkShadow);
    canvas->DrawComplexFrame(Inside(r), cl3DLight, clBtnShadow);
}

void TqaStandardLookAndFeelPainter::DrawButtonBorder(TqaCanvas* canvas, const TRect& r, TqaButtonState state)
{
    if (state == qabsPressed) {
        canvas->FrameRect(r, clBlack);
        canvas->DrawComplexFrame(Inside(r), clBtnShadow, clBtnShadow);
    } else if (state == qabsDefault) {
        canvas->FrameRect(r, clBlack);
        DrawRaisedBorder(canvas, Inside(r));
    } else {
        DrawRaisedBorder(canvas, r);
    }
}

void TqaStandardLookAndFeelPainter::DrawExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded,
                                                     TColor color)
{
    canvas->DrawEdge(r, false, false, {bLeft, bTop});
    canvas->DrawEdge(r, false, true, {bRight, bBottom});
    canvas->DrawEdge(Inside(r), false, false, {bRight, bBottom});
    canvas->FillRect(Rect(r.Left + 1, r.Top + 1, r.Right - 2, r.Bottom - 2),
                     color == clDefault ? clBtnFace : color);
    DrawPlusMinusSign(canvas, r, clBtnText, expanded);
    canvas->ExcludeClipRect(r);
}

void TqaStandardLookAndFeelPainter::DrawGroupExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded,
                                                          TqaButtonState state)
{
    TqaCustomLookAndFeelPainter* flat = PaintersManager() ? PaintersManager()->GetPainter(lfsFlat) : nullptr;
    if (flat && flat != this)
        flat->DrawGroupExpandButton(canvas, r, expanded, state);
    else
        TqaCustomLookAndFeelPainter::DrawGroupExpandButton(canvas, r, expanded, state);
}

int32_t TqaStandardLookAndFeelPainter::ExpandButtonSize()
{
    return 12;
}

bool TqaStandardLookAndFeelPainter::IsButtonHotTrack()
{
    return false;
}

void TqaStandardLookAndFeelPainter::DrawScrollButtonBorder(TqaCanvas* canvas, const TRect& r,
                                                           bool pressedArrow)
{
    if (pressedArrow) {
        canvas->DrawComplexFrame(r, clBtnShadow, clBtnShadow);
        canvas->DrawComplexFrame(Inside(r), clBtnFace, clBtnFace);
    } else {
        canvas->DrawComplexFrame(r, clBtnFace, cl3DDkShadow);
        canvas->DrawComplexFrame(Inside(r), clBtnHighlight, clBtnShadow);
    }
}

void TqaStandardLookAndFeelPainter::DrawScrollBarPart(TqaCanvas* canvas, bool horizontal, TRect r,
                                                      TqaScrollBarPart part, TqaButtonState state)
{
    if (r.IsEmpty() || (part == sbpThumbnail && state == qabsDisabled))
        return;
    if (state == qabsHot)
        state = qabsNormal;
    switch (part) {
    case sbpPageUp:
    case sbpPageDown:
        DrawScrollBarPageArea(canvas, r, state);
        break;
    case sbpThumbnail:
        DrawScrollButtonBorder(canvas, r, false);
        canvas->FillRect(Inside(r, ButtonBorderSize(qabsNormal)), clBtnFace);
        break;
    case sbpLineUp:
    case sbpLineDown: {
        const bool pressed = state == qabsPressed;
        static constexpr uint32_t arrows[] = {DFCS_SCROLLUP, DFCS_SCROLLDOWN, DFCS_SCROLLLEFT,
                                              DFCS_SCROLLRIGHT};
        uint32_t flags = arrows[ScrollBarPartArrowDirection(horizontal, part)];
        if (state == qabsDisabled)
            flags |= DFCS_INACTIVE;
        if (pressed)
            flags |= DFCS_FLAT;
        TRect arrow = RectOffsetBy(r, pressed ? 1 : 0, pressed ? 1 : 0, true);
        DrawFrameControl(*canvas->GetCanvas(), arrow, DFC_SCROLL, flags);
        DrawScrollButtonBorder(canvas, r, pressed);
        break;
    }
    default:
        break;
    }
}

void TqaStandardLookAndFeelPainter::DrawCheckBorder(TqaCanvas* canvas, const TRect& r, TqaButtonState)
{
    canvas->DrawEdge(r, true, false);
    canvas->DrawEdge(Inside(r), true, true);
}
