#pragma once
// The classic painter: raised and sunken double 3-D edges in the system
// colours. The native-style painter derives from it and falls back to it
// where a theme is missing.

#include "lookandfeel/qaLookAndFeelPainters.h"

class TqaStandardLookAndFeelPainter : public TqaCustomLookAndFeelPainter {
    VELMIRA_CLASS(TqaStandardLookAndFeelPainter, TqaCustomLookAndFeelPainter)

public:
    QString LookAndFeelName() override;
    TqaLookAndFeelStyle LookAndFeelStyle() override;
    TColor DefaultSchedulerViewContentColor() override;
    int32_t BorderSize() override;
    void DrawBorder(TqaCanvas* canvas, const TRect& r) override;
    int32_t ButtonBorderSize(TqaButtonState state = qabsNormal) override;
    int32_t ButtonTextOffset() override;
    int32_t ButtonTextShift() override;
    void DrawButtonBorder(TqaCanvas* canvas, const TRect& r, TqaButtonState state) override;
    void DrawExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded,
                          TColor color = clDefault) override;
    // Drawn by the registered Flat painter (the base's drawing without one).
    void DrawGroupExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded,
                               TqaButtonState state) override;
    int32_t ExpandButtonSize() override;
    bool IsButtonHotTrack() override;
    void DrawScrollBarPart(TqaCanvas* canvas, bool horizontal, TRect r, TqaScrollBarPart part,
                           TqaButtonState state) override;
    void DrawCheckBorder(TqaCanvas* canvas, const TRect& r, TqaButtonState state) override;

protected:
    // Highlight over dark shadow, inside it light over shadow.
    static void DrawRaisedBorder(TqaCanvas* canvas, const TRect& r);
    static void DrawScrollButtonBorder(TqaCanvas* canvas, const TRect& r, bool pressedArrow);
};

// The scroll-bar page areas of the classic painters: the checker bitmap,
// the dark one when pressed.
void DrawScrollBarPageArea(TqaCanvas* canvas, const TRect& r, TqaButtonState state);
