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
    // The base drawing, never with the caller's background nor as a group.
    void DrawHeader(TqaCanvas* canvas, const TRect& bounds, const TRect& textAreaBounds,
                    const TqaNeighbors& neighbors, const TqaBorders& borders, TqaButtonState state,
                    TAlignment alignmentHorz, TqaAlignmentVert alignmentVert, bool multiLine, bool showEndEllipsis,
                    const QString& text, TFont* font, TColor textColor, TColor bkColor,
                    const TqaDrawBackgroundEvent& onDrawBackground = nullptr, bool isLast = false,
                    bool isGroup = false) override;
    // Next to a neighbour the ends of the side lines blend into the gradient.
    void DrawHeaderBorder(TqaCanvas* canvas, const TRect& r, const TqaNeighbors& neighbors,
                          const TqaBorders& borders) override;
    // A header, inverted when pressed.
    void DrawHeaderControlSection(TqaCanvas* canvas, const TRect& bounds, const TRect& textAreaBounds,
                                  const TqaNeighbors& neighbors, const TqaBorders& borders, TqaButtonState state,
                                  TAlignment alignmentHorz, TqaAlignmentVert alignmentVert, bool multiLine,
                                  bool showEndEllipsis, const QString& text, TFont* font, TColor textColor,
                                  TColor bkColor) override;
    void DrawSortingMark(TqaCanvas* canvas, const TRect& r, bool ascendingSorting) override;
    void DrawSummarySortingMark(TqaCanvas* canvas, const TRect& r, bool ascendingSorting) override;
    TqaBorders HeaderBorders(const TqaNeighbors& neighbors) override;
    bool IsHeaderHotTrack() override;
    TColor FooterSeparatorColor() override;
    // A footer's flat face for a caption on top, the header gradient elsewhere.
    void LayoutViewDrawRecordCaption(TqaCanvas* canvas, const TRect& bounds, TqaGroupBoxCaptionPosition position,
                                     TqaButtonState state) override;
    // The native painter's while the button theme is on.
    void DrawGroupBoxFrame(TqaCanvas* canvas, const TRect& r, bool enabled,
                           TqaGroupBoxCaptionPosition captionPosition, const TqaBorders& borders) override;
    TColor GroupBoxTextColor(bool enabled, TqaGroupBoxCaptionPosition captionPosition) override;
    void DrawTrackBarTrackBounds(TqaCanvas* canvas, const TRect& r) override;
    void DrawTrackBarThumbBorderUpDown(TqaCanvas* canvas, const std::vector<TPoint>& lightPolyLine,
                                       const std::vector<TPoint>& shadowPolyLine,
                                       const std::vector<TPoint>& darkPolyLine) override;
    void DrawTrackBarThumbBorderBoth(TqaCanvas* canvas, const TRect& r) override;
    // The parent's background without a start colour, a fill without an end
    // colour, else a vertical gradient.
    void DrawPanelBackground(TqaCanvas* canvas, TControl* control, const TRect& bounds, TColor colorFrom,
                             TColor colorTo) override;
    void DrawLayoutControlBackground(TqaCanvas* canvas, const TRect& r) override;
    int32_t NavigatorBorderSize() override;
    // A flat face inside one pixel, the text centred on one line.
    void DrawMonthHeader(TqaCanvas* canvas, const TRect& bounds, const QString& text, const TqaNeighbors& neighbors,
                         const TqaViewParams& viewParams, const TqaArrowDirections& arrows, int32_t sideWidth,
                         const TqaDrawBackgroundEvent& onDrawBackground = nullptr) override;
    void DrawSchedulerNavigationButtonContent(TqaCanvas* canvas, const TRect& r, const TRect& arrowRect,
                                              bool isNextButton, TqaButtonState state) override;
    // The registered native painter's.
    void DrawSchedulerNavigatorButton(TqaCanvas* canvas, const TRect& r, TqaButtonState state) override;
    // The header keeps its whole rectangle.
    void DrawDateNavigatorDateHeader(TqaCanvas* canvas, TRect& r) override;
    int32_t ScrollBarMinimalThumbSize(bool vertical) override;
    void DrawScrollBarPart(TqaCanvas* canvas, bool horizontal, TRect r, TqaScrollBarPart part,
                           TqaButtonState state) override;
    void DoDrawSizeGrip(TqaCanvas* canvas, const TRect& r) override;

    void DrawSchedulerBorder(TqaCanvas* canvas, const TRect& r) override;
    int32_t GridBordersOverlapSize() override;
    TColor BreadcrumbEditBackgroundColor(TqeBreadcrumbEditState state) override;
    void DrawBreadcrumbEditBorders(TqaCanvas* canvas, const TRect& r, const TqaBorders& borders,
                                   TqeBreadcrumbEditState state) override;
    // A vertical two-ramp gradient in the hot and pressed colours.
    void DrawBreadcrumbButtonFace(TqaCanvas* canvas, const TRect& r, const TqaBorders& borders,
                                  TqeBreadcrumbEditButtonState state) override;
    void DrawDropDownListBoxBackground(TqaCanvas* canvas, const TRect& r, bool hasBorders) override;
    void DrawDropDownListBoxGutterBackground(TqaCanvas* canvas, const TRect& r) override;
    void DrawDropDownListBoxSelection(TqaCanvas* canvas, const TRect& r, const TRect& gutterRect) override;
    void DrawDropDownListBoxSeparator(TqaCanvas* canvas, const TRect& r, const TRect& gutterRect) override;
    void DrawAlertWindowBackground(TqaCanvas* canvas, const TRect& bounds) override;
    TSize GetBevelMinimalShapeSize(TqeBevelShape shape) override;
    void GetBevelShapeColors(TColor& color1, TColor& color2) override;

    // Added by this painter.
    virtual TColor HeaderBottomColor();
    virtual TColor HeaderDarkEdgeColor();
    virtual TColor HeaderLightEdgeColor();
    virtual TColor HeaderFaceColor();

private:
    TqaCustomLookAndFeelPainter* NativePainter() const;
};
