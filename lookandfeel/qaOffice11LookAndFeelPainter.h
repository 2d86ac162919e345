#pragma once
// The Office 2003 painter: the UltraFlat look dressed in the Office 2003
// colours, with soft vertical gradients on header cells, orange-yellow hot
// and pressed faces and picture expand buttons. The scroll bar is the
// registered native painter's (the UltraFlat drawing when none is).

#include "lookandfeel/qaFlatLookAndFeelPainters.h"

class TqaOffice11LookAndFeelPainter : public TqaUltraFlatLookAndFeelPainter {
    VELMIRA_CLASS(TqaOffice11LookAndFeelPainter, TqaUltraFlatLookAndFeelPainter)

public:
    QString LookAndFeelName() override;
    TqaLookAndFeelStyle LookAndFeelStyle() override;
    bool NeedRedrawOnResize() override;
    TColor HotTrackedTextColor() override;
    TColor DefaultFilterBoxColor() override;
    TColor DefaultFilterBoxTextColor() override;
    TColor DefaultFooterColor() override;
    TColor DefaultFooterTextColor() override;
    TColor DefaultGroupByBoxColor() override;
    TColor DefaultGroupByBoxTextColor() override;
    TColor DefaultGroupColor() override;
    TColor DefaultHeaderBackgroundColor() override;
    TColor DefaultHeaderColor() override;
    TColor DefaultDateNavigatorHeaderColor() override;
    TColor DefaultDateNavigatorSelectionColor() override;
    TColor DefaultDateNavigatorSelectionTextColor() override;
    TColor DefaultSchedulerBorderColor() override;
    TColor DefaultSchedulerControlColor() override;
    TColor DefaultTabColor() override;
    TColor DefaultTabsBackgroundColor() override;
    TColor DefaultTimeGridMinorScaleColor() override;
    TColor DefaultTimeGridSelectionBarColor() override;
    int32_t SeparatorSize() override;
    TColor ButtonColor(TqaButtonState state) override;
    TColor ButtonSymbolColor(TqaButtonState state, TColor defaultColor = clDefault) override;
    bool DrawExpandButtonFirst() override;
    int32_t ExpandButtonSize() override;
    int32_t SmallExpandButtonSize() override;
    TColor CheckButtonColor(TqaButtonState state) override;
    TColor RadioButtonBodyColor(TqaButtonState state) override;
    TColor GetButtonFrameColor(TqaButtonState state) override;
    TColor TabBorderColor() override;
    TColor BorderHighlightColor() override;
    TColor GetSplitterInnerColor(bool highlighted) override;
    TColor GetSplitterOuterColor(bool highlighted) override;

    void DrawBorder(TqaCanvas* canvas, const TRect& r) override;
    void DoDrawSeparator(TqaCanvas* canvas, const TRect& r, bool isVertical) override;
    void DrawButtonBorder(TqaCanvas* canvas, const TRect& r, TqaButtonState state) override;
    // The expand-button picture, its corners blended with what lies under
    // them; the colour is not used.
    void DrawExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded,
                          TColor color = clDefault) override;
    void DrawSmallExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded, TColor borderColor,
                               TColor color = clDefault) override;
    void DrawCellContent(TqaCanvas* canvas, const TRect& bounds, const TRect& textAreaBounds,
                         TqaButtonState state, TAlignment alignmentHorz, TqaAlignmentVert alignmentVert,
                         bool multiLine, bool showEndEllipsis, const QString& text, TFont* font,
                         TColor textColor, TColor bkColor, const TqaDrawBackgroundEvent& onDrawBackground,
                         bool isFooter = false) override;
    int32_t ScrollBarMinimalThumbSize(bool vertical) override;
    void DrawScrollBarPart(TqaCanvas* canvas, bool horizontal, TRect r, TqaScrollBarPart part,
                           TqaButtonState state) override;
    void DoDrawSizeGrip(TqaCanvas* canvas, const TRect& r) override;

    // Added by this painter.
    virtual TColor HeaderBottomColor();
    virtual TColor HeaderDarkEdgeColor();
    virtual TColor HeaderLightEdgeColor();
    virtual TColor HeaderFaceColor();

private:
    TqaCustomLookAndFeelPainter* NativePainter() const;
};
