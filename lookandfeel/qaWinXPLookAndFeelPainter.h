#pragma once
// The native-style painter: every element through the visual styles' theme
// of its kind, and the classic drawing (the Standard painter's or the
// base's) wherever that theme cannot be opened. In the program the library
// is the platform's, over the desktop's style; switched off, the classic
// drawing is what shows. The themed choices (parts, states, colours read,
// content rectangles) are those the library bound receives.
//
// Without visual styles this painter draws buttons as the Standard painter
// does, except where its own answers differ: a default button is filled
// from 2 pixels in (the normal border size), and captions never shift.
// DrawRadioButton, RadioButtonSize, SizeGripSize, SmallCloseButtonSize and
// DrawDateNavigatorDateHeader have no classic drawing of their own: without
// a theme (the painter named as a skin) they answer as the base painter
// does. Without a theme the pop-up edit border is a one-pixel frame in the
// button-text colour, as on systems before the list box's themed border.

#include "lookandfeel/qaStandardLookAndFeelPainter.h"
#include "lookandfeel/qeThemeManager.h"

class TqaWinXPLookAndFeelPainter : public TqaStandardLookAndFeelPainter {
    VELMIRA_CLASS(TqaWinXPLookAndFeelPainter, TqaStandardLookAndFeelPainter)

public:
    QString LookAndFeelName() override;
    TqaLookAndFeelStyle LookAndFeelStyle() override;
    bool NeedRedrawOnResize() override;
    int32_t SeparatorSize() override;
    int32_t ButtonTextOffset() override;
    int32_t ButtonTextShift() override;
    bool DrawExpandButtonFirst() override;
    bool IsButtonHotTrack() override;

    using TqaStandardLookAndFeelPainter::DrawArrow;
    void DrawArrow(TqaCanvas* canvas, const TRect& r, TqaButtonState state, TqaArrowDirection direction,
                   bool drawBorder = true) override;
    void DrawArrowBorder(TqaCanvas* canvas, const TRect& r, TqaButtonState state) override;
    int32_t BorderSize() override;
    void DrawBorder(TqaCanvas* canvas, const TRect& r) override;
    void DoDrawSeparator(TqaCanvas* canvas, const TRect& r, bool isVertical) override;
    int32_t ButtonBorderSize(TqaButtonState state = qabsNormal) override;
    TColor ButtonColor(TqaButtonState state) override;
    TColor ButtonSymbolColor(TqaButtonState state, TColor defaultColor = clDefault) override;
    TRect ButtonFocusRect(TqaCanvas* canvas, const TRect& r) override;
    void DrawButton(TqaCanvas* canvas, TRect r, const QString& caption, TqaButtonState state,
                    bool drawBorder = true, TColor color = clDefault, TColor textColor = clDefault,
                    bool wordWrap = false, bool isToolButton = false) override;
    void DrawExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded,
                          TColor color = clDefault) override;
    void DrawGroupExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded,
                               TqaButtonState state) override;
    void DrawSmallExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded, TColor borderColor,
                               TColor color = clDefault) override;
    int32_t ExpandButtonSize() override;
    int32_t GroupExpandButtonSize() override;
    // Over the collapsed button's themed region (hot), else inside r.
    bool IsPointOverGroupExpandButton(const TRect& r, const TPoint& p) override;
    int32_t SmallExpandButtonSize() override;
    int32_t CheckBorderSize() override;
    TSize CheckButtonSize() override;
    using TqaStandardLookAndFeelPainter::DrawCheckButton;
    void DrawCheck(TqaCanvas* canvas, const TRect& r, TqaButtonState state, bool checked,
                   TColor color) override;
    void DrawCheckBorder(TqaCanvas* canvas, const TRect& r, TqaButtonState state) override;
    void DrawRadioButton(TqaCanvas* canvas, int32_t x, int32_t y, TqaButtonState buttonState, bool checked,
                         bool focused, TColor brushColor, bool isDesigning = false) override;
    TSize RadioButtonSize() override;
    TPoint FilterCloseButtonSize() override;
    void DrawFilterCloseButton(TqaCanvas* canvas, const TRect& r, TqaButtonState state) override;
    TSize SmallCloseButtonSize() override;
    int32_t ScrollBarMinimalThumbSize(bool vertical) override;
    void DrawScrollBarPart(TqaCanvas* canvas, bool horizontal, TRect r, TqaScrollBarPart part,
                           TqaButtonState state) override;
    TSize SizeGripSize() override;
    void DoDrawSizeGrip(TqaCanvas* canvas, const TRect& r) override;
    void DrawFilterDropDownButton(TqaCanvas* canvas, const TRect& r, TqaButtonState state,
                                  bool isFilterActive) override;
    TPoint FilterActivateButtonSize() override;
    // A pressed tab reaches one pixel lower; the others are clipped one
    // pixel above their bottom.
    void DrawTab(TqaCanvas* canvas, const TRect& r, const TqaBorders& borders, const QString& text,
                 TqaButtonState state, bool vertical, TFont* font, TColor textColor, TColor bkColor,
                 bool showPrefix = false) override;
    void DrawTabBorder(TqaCanvas* canvas, const TRect& r, TqaBorder border, const TqaBorders& borders,
                       bool vertical) override;
    void DrawTabsRoot(TqaCanvas* canvas, const TRect& r, const TqaBorders& borders, bool vertical) override;
    bool IsDrawTabImplemented(bool vertical) override;
    bool IsTabHotTrack(bool vertical) override;
    int32_t TabBorderSize(bool vertical = false) override;
    // Splitters show no line of their own in this style.
    void DrawSplitter(TqaCanvas* canvas, const TRect& r, bool highlighted, bool clicked,
                      bool horizontal) override;

    // The Flat painter's indicator cells.
    void DrawIndicatorItem(TqaCanvas* canvas, const TRect& r, TqaIndicatorKind kind, TColor color,
                           const TqaDrawBackgroundEvent& onDrawBackground = nullptr) override;
    // The record's border, then a tab without sides or text, lying on its
    // side unless the caption is on top.
    void LayoutViewDrawRecordCaption(TqaCanvas* canvas, const TRect& bounds, TqaGroupBoxCaptionPosition position,
                                     TqaButtonState state) override;
    bool IsHeaderHotTrack() override;
    TPoint SortingMarkSize() override;
    bool FooterDrawCellsFirst() override;
    // The theme presses its own headers.
    void DrawHeaderPressed(TqaCanvas* canvas, const TRect& bounds) override;
    void DrawSortingMark(TqaCanvas* canvas, const TRect& r, bool ascendingSorting) override;
    void DrawSummarySortingMark(TqaCanvas* canvas, const TRect& r, bool ascendingSorting) override;
    // The last header of a row has its own part in the blue and olive schemes.
    void DrawHeader(TqaCanvas* canvas, const TRect& bounds, const TRect& textAreaBounds,
                    const TqaNeighbors& neighbors, const TqaBorders& borders, TqaButtonState state,
                    TAlignment alignmentHorz, TqaAlignmentVert alignmentVert, bool multiLine, bool showEndEllipsis,
                    const QString& text, TFont* font, TColor textColor, TColor bkColor,
                    const TqaDrawBackgroundEvent& onDrawBackground = nullptr, bool isLast = false,
                    bool isGroup = false) override;
    void DrawHeaderControlSection(TqaCanvas* canvas, const TRect& bounds, const TRect& textAreaBounds,
                                  const TqaNeighbors& neighbors, const TqaBorders& borders, TqaButtonState state,
                                  TAlignment alignmentHorz, TqaAlignmentVert alignmentVert, bool multiLine,
                                  bool showEndEllipsis, const QString& text, TFont* font, TColor textColor,
                                  TColor bkColor) override;
    int32_t HeaderBorderSize() override;
    int32_t HeaderControlSectionBorderSize(TqaButtonState state) override;
    TRect HeaderControlSectionContentBounds(const TRect& bounds, TqaButtonState state) override;
    void DrawFooterBorder(TqaCanvas* canvas, const TRect& r) override;
    int32_t FooterBorderSize() override;
    void DrawFooterCell(TqaCanvas* canvas, const TRect& bounds, TAlignment alignmentHorz,
                        TqaAlignmentVert alignmentVert, bool multiLine, const QString& text, TFont* font,
                        TColor textColor, TColor bkColor,
                        const TqaDrawBackgroundEvent& onDrawBackground = nullptr) override;
    int32_t FooterCellBorderSize() override;
    int32_t FooterCellOffset() override;

    // --- scheduler, group boxes, panels, pop-ups, hints, track bars
    TColor DefaultSchedulerViewContentColor() override;
    TColor DefaultSchedulerBorderColor() override;
    TRect SchedulerEventProgressOffsets() override;
    void DrawSchedulerEventProgress(TqaCanvas* canvas, const TRect& bounds, const TRect& progress,
                                    const TqaViewParams& viewParams, bool transparent) override;
    void DrawSchedulerNavigatorButton(TqaCanvas* canvas, const TRect& r, TqaButtonState state) override;
    // The tab part turned on its side towards the button's outer edge.
    void DrawSchedulerNavigationButtonContent(TqaCanvas* canvas, const TRect& r, const TRect& arrowRect,
                                              bool isNextButton, TqaButtonState state) override;
    // End lines in the combo box's border colour, the inside from the view.
    void DrawSchedulerSplitterBorder(TqaCanvas* canvas, const TRect& r, const TqaViewParams& viewParams,
                                     bool isHorizontal) override;
    // Headers without a right neighbour are the row's last.
    void DrawMonthHeader(TqaCanvas* canvas, const TRect& bounds, const QString& text, const TqaNeighbors& neighbors,
                         const TqaViewParams& viewParams, const TqaArrowDirections& arrows, int32_t sideWidth,
                         const TqaDrawBackgroundEvent& onDrawBackground = nullptr) override;
    void DrawGroupBoxFrame(TqaCanvas* canvas, const TRect& r, bool enabled,
                           TqaGroupBoxCaptionPosition captionPosition, const TqaBorders& borders) override;
    TColor GroupBoxTextColor(bool enabled, TqaGroupBoxCaptionPosition captionPosition) override;
    // The parent's background without a start colour, else a fill.
    void DrawPanelBackground(TqaCanvas* canvas, TControl* control, const TRect& bounds, TColor colorFrom,
                             TColor colorTo) override;
    void DrawEditPopupWindowBorder(TqaCanvas* canvas, TRect& r, TqaEditPopupBorderStyle borderStyle,
                                   bool clientEdge) override;
    int32_t GetEditPopupWindowBorderWidth(TqaEditPopupBorderStyle style) override;
    int32_t GetEditPopupWindowClientEdgeWidth(TqaEditPopupBorderStyle style) override;
    TColor GetHintBorderColor() override;
    void DrawHintBackground(TqaCanvas* canvas, const TRect& r, TColor color = clDefault) override;
    TColor ScreenTipGetDescriptionTextColor() override;
    TColor ScreenTipGetTitleTextColor() override;
    // The theme's thumb size, centred in the rectangle.
    void CorrectThumbRect(TqaCanvas* canvas, TRect& r, bool horizontal, TqaTrackBarTicksAlign ticks) override;
    void DrawTrackBarTrack(TqaCanvas* canvas, const TRect& r, const TRect& selection, bool showSelection,
                           bool enabled, bool horizontal, TColor trackColor) override;
    void DrawTrackBarThumb(TqaCanvas* canvas, const TRect& r, TqaButtonState state, bool horizontal,
                           TqaTrackBarTicksAlign ticks, TColor thumbColor) override;
    void DrawDateNavigatorDateHeader(TqaCanvas* canvas, TRect& r) override;
    TPoint NavigatorButtonPressedGlyphOffset() override;
    TSize NavigatorButtonMinSize() override;

    // --- drop-down list boxes (the menu's parts)
    TColor DropDownListBoxItemTextColor(bool selected) override;
    int32_t DropDownListBoxSeparatorSize() override;
    void DrawDropDownListBoxBackground(TqaCanvas* canvas, const TRect& r, bool hasBorders) override;
    void DrawDropDownListBoxGutterBackground(TqaCanvas* canvas, const TRect& r) override;
    void DrawDropDownListBoxSelection(TqaCanvas* canvas, const TRect& r, const TRect& gutterRect) override;
    void DrawDropDownListBoxSeparator(TqaCanvas* canvas, const TRect& r, const TRect& gutterRect) override;

    // --- breadcrumb edit, alert window, bevels
    TColor BreadcrumbEditBackgroundColor(TqeBreadcrumbEditState state) override;
    TRect BreadcrumbEditButtonContentOffsets(bool isFirst, bool isLast) override;
    bool BreadcrumbEditIsFadingSupports() override;
    TSize BreadcrumbEditProgressChunkOverlaySize() override;
    TRect BreadcrumbEditProgressChunkPadding() override;
    // Sides without a border are pushed out of the clip by the part's
    // sizing margins.
    void DrawBreadcrumbEditBorders(TqaCanvas* canvas, const TRect& r, const TqaBorders& borders,
                                   TqeBreadcrumbEditState state) override;
    void DrawBreadcrumbEditButton(TqaCanvas* canvas, const TRect& r, TqeBreadcrumbEditButtonState state,
                                  bool isFirst, bool isLast) override;
    void DrawBreadcrumbEditDropDownButton(TqaCanvas* canvas, const TRect& r, TqeBreadcrumbEditButtonState state,
                                          bool isInEditor) override;
    void DrawBreadcrumbEditNode(TqaCanvas* canvas, const TRect& r, TqeBreadcrumbEditButtonState state,
                                bool hasDelimiter) override;
    void DrawBreadcrumbEditNodeDelimiter(TqaCanvas* canvas, const TRect& r,
                                         TqeBreadcrumbEditButtonState state) override;
    // Pointing right, down while pressed.
    void DrawBreadcrumbEditNodeDelimiterGlyph(TqaCanvas* canvas, const TRect& r,
                                              TqeBreadcrumbEditButtonState state) override;
    void DrawBreadcrumbEditNodeMoreButtonGlyph(TqaCanvas* canvas, const TRect& r,
                                               TqeBreadcrumbEditButtonState state) override;
    void DrawBreadcrumbEditProgressChunk(TqaCanvas* canvas, const TRect& r) override;
    void DrawBreadcrumbEditProgressChunkOverlay(TqaCanvas* canvas, const TRect& r) override;
    int32_t AlertWindowCornerRadius() override;
    TSize GetBevelMinimalShapeSize(TqeBevelShape shape) override;
    void DrawBevelFrame(TqaCanvas* canvas, const TRect& r, TColor color1, TColor color2, bool boxStyle) override;
    void DrawBevelLine(TqaCanvas* canvas, const TRect& r, TColor color1, TColor color2, bool isVertical) override;
    // A node's button part, its sides without a border pushed out of the
    // clip by the content offsets; nothing at rest.
    virtual void DrawBreadcrumbEditNodePart(TqaCanvas* canvas, const TRect& r, const TqaBorders& borders,
                                            TqeBreadcrumbEditButtonState state);

    // The themed text of a part and state: the flags of an edit control,
    // one line or word-wrapped, end ellipsis and prefix as asked, aligned.
    virtual void DrawThemedText(TqaCanvas* canvas, TqeThemeHandle theme, TFont* font, TColor textColor,
                                const QString& text, bool showPrefix, bool showEndEllipsis, bool multiLine,
                                TqaAlignmentVert alignVert, TAlignment alignHorz, const TRect& textRect,
                                int32_t partId, int32_t stateId);
};

// The theme state numbers of a button state.
int32_t PushButtonThemeState(TqaButtonState state);
int32_t GenericThemeState(TqaButtonState state);
int32_t ScrollBarThemeState(TqaButtonState state);
// 0 for normal and default, 1 hot, 2 pressed, 3 disabled.
int32_t ThemeStateOffset(TqaButtonState state);
