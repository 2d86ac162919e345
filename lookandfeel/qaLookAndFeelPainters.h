#pragma once
// The painter interface through which the library's controls draw their
// standard elements and ask for their sizes and default colours, the
// registry of painters a look-and-feel finds its painter in, and what the
// painters share: the record-indicator glyphs, the scroll-bar checker
// bitmaps, the check-box size and the radio-button pictures.
//
// The base painter is complete on its own: every operation answers a usable
// value or draws a plain picture; the concrete painters override what looks
// different. Drawing families built so far: arrows, borders, separators,
// buttons and expand buttons; check boxes, radio buttons and label lines;
// filter buttons, pop-up borders, hints, screen tips and tabs; splitters;
// the record-indicator glyphs; scroll-bar parts and the size grip; column
// headers, header-control sections and sorting marks; grid areas;
// layout-view records; footers; group boxes, panels and track bars; the
// print-preview page and small elements; scheduler elements, the clock,
// navigators and progress-bar text; the breadcrumb edit, the drop-down
// list box, bevels, the alert window, the gallery, the pin and the sizing
// panel of pop-up windows.
//
// Sizes of the platform's frame controls: no platform here draws radio
// buttons to be measured, so the classic metrics stand fixed: a check-box
// cell of 13 x 13, a radio disc of 12 x 12 at the cell's corner, its check
// dot from (4, 4) to (8, 8).

#include "lookandfeel/qaGraphics.h"
#include "platform/core/TypInfo.h"
#include "platform/rtl/DateTime.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

VELMIRA_ENUM(TqaButtonState, uint8_t, qabsDefault, qabsNormal, qabsHot, qabsPressed, qabsDisabled)
VELMIRA_ENUM(TqaArrowDirection, uint8_t, adUp, adDown, adLeft, adRight)
using TqaArrowDirections = TSet<TqaArrowDirection, 8>;
using TqaArrowPoints = std::array<TPoint, 3>;
VELMIRA_ENUM(TqaNeighbor, uint8_t, nLeft, nTop, nRight, nBottom)
using TqaNeighbors = TSet<TqaNeighbor, 8>;
VELMIRA_ENUM(TqaCheckBoxState, uint8_t, cbsUnchecked, cbsChecked, cbsGrayed)
VELMIRA_ENUM(TqaIndicatorKind, uint8_t, ikNone, ikArrow, ikEdit, ikInsert, ikMultiDot, ikMultiArrow, ikFilter)
VELMIRA_ENUM(TqaScrollBarPart, uint8_t, sbpNone, sbpLineUp, sbpLineDown, sbpThumbnail, sbpPageUp, sbpPageDown)
VELMIRA_ENUM(TqaContainerBorderStyle, uint8_t, cbsNone, cbsSingle, cbsThick, cbsFlat, cbs3D, cbsUltraFlat,
             cbsOffice11)
VELMIRA_ENUM(TqaEditStateColorKind, uint8_t, esckNormal, esckDisabled, esckInactive, esckReadOnly)
VELMIRA_ENUM(TqaFilterSmartTagState, uint8_t, fstsNormal, fstsHot, fstsPressed, fstsParentHot)
VELMIRA_ENUM(TqaEditPopupBorderStyle, uint8_t, epbsDefault, epbsSingle, epbsFrame3D, epbsFlat)
VELMIRA_ENUM(TqaPopupBorderStyle, uint8_t, pbsNone, pbsUltraFlat, pbsFlat, pbs3D)
VELMIRA_ENUM(TqeCorner, uint8_t, coTopLeft, coTopRight, coBottomLeft, coBottomRight)
VELMIRA_ENUM(TqaLookAndFeelStyle, uint8_t, lfsFlat, lfsStandard, lfsUltraFlat, lfsNative, lfsOffice11,
             lfsSkin)
VELMIRA_ENUM(TqaGroupBoxCaptionPosition, uint8_t, qagpTop, qagpBottom, qagpLeft, qagpRight, qagpCenter)
VELMIRA_ENUM(TqaLayoutElement, uint8_t, leGroup, leGroupWithoutBorders, leTabbedGroup, leRootGroup,
             leRootGroupWithoutBorders, leItem)
VELMIRA_ENUM(TqaTrackBarTicksAlign, uint8_t, tbtaUp, tbtaDown, tbtaBoth)
VELMIRA_ENUM(TqaCalcButtonKind, uint8_t, cbBack, cbCancel, cbClear, cbMC, cbMR, cbMS, cbMP, cbNum0, cbNum1, cbNum2,
             cbNum3, cbNum4, cbNum5, cbNum6, cbNum7, cbNum8, cbNum9, cbSign, cbDecimal, cbDiv, cbMul, cbSub, cbAdd,
             cbSqrt, cbPercent, cbRev, cbEqual, cbNone)
VELMIRA_ENUM(TqaEditBtnKind, uint8_t, qabkCloseBtn, qabkComboBtn, qabkEditorBtn, qabkEllipsisBtn, qabkSpinUpBtn,
             qabkSpinDownBtn, qabkSpinLeftBtn, qabkSpinRightBtn)
VELMIRA_ENUM(TqaEditBtnPosition, uint8_t, qabpLeft, qabpRight)
// A breadcrumb editor's own state, and the state of one of its buttons.
VELMIRA_ENUM(TqeBreadcrumbEditState, uint8_t, qebcsNormal, qebcsFocused, qebcsHot, qebcsDisabled)
VELMIRA_ENUM(TqeBreadcrumbEditButtonState, uint8_t, qebcbsNormal, qebcbsFocused, qebcbsHot, qebcbsPressed,
             qebcbsDisabled)
VELMIRA_ENUM(TqeBevelShape, uint8_t, qebsNone, qebsBox, qebsFrame, qebsLineTop, qebsLineBottom, qebsLineLeft,
             qebsLineRight, qebsLineCenteredHorz, qebsLineCenteredVert)
VELMIRA_ENUM(TqeBevelStyle, uint8_t, qebsLowered, qebsRaised)
VELMIRA_ENUM(TqeAlertWindowButtonKind, uint8_t, awbkClose, awbkPin, awbkDropDown, awbkPrevious, awbkNext,
             awbkCustom)
VELMIRA_ENUM(TqeGalleryItemViewState, uint8_t, gisNormal, gisHot, gisActive, gisPressed, gisDisabled,
             gisCheckedNormal, gisCheckedHot, gisCheckedActive, gisCheckedPressed, gisCheckedDisabled)
// The drawing kind a look-and-feel asks for (the settings' Kind).
VELMIRA_ENUM(TqaLookAndFeelKind, uint8_t, lfFlat, lfStandard, lfUltraFlat, lfOffice11)

// True skips the caller's own background drawing.
using TqaDrawBackgroundEvent = std::function<bool(TqaCanvas* canvas, const TRect& bounds)>;

// The canvas clipped to a rectangle while it lives: glyphs of a fixed size
// and the end pixels of borders never reach past the element they are
// drawn in.
class TqaClipTo {
public:
    TqaClipTo(TqaCanvas* canvas, const TRect& r) : FCanvas(canvas)
    {
        FCanvas->SaveClipRegion();
        FCanvas->IntersectClipRect(r);
    }
    ~TqaClipTo() { FCanvas->RestoreClipRegion(); }
    TqaClipTo(const TqaClipTo&) = delete;
    TqaClipTo& operator=(const TqaClipTo&) = delete;

private:
    TqaCanvas* FCanvas;
};

// ------------------------------------------------------------ the painter

class TqaCustomLookAndFeelPainter : public TPersistent {
    VELMIRA_CLASS(TqaCustomLookAndFeelPainter, TPersistent)

public:
    TqaCustomLookAndFeelPainter() = default;

    // --- identity
    virtual bool GetPainterData(void*& data);
    virtual bool GetPainterDetails(void*& details);
    virtual bool IsInternalPainter();
    virtual QString LookAndFeelName();
    virtual TqaLookAndFeelStyle LookAndFeelStyle();
    virtual bool NeedRedrawOnResize();

    // --- default colours
    virtual TColor DefaultContentColor();
    virtual TColor DefaultContentEvenColor();
    virtual TColor DefaultContentOddColor();
    virtual TColor DefaultContentTextColor();
    virtual TColor DefaultEditorBackgroundColor(bool isDisabled);
    virtual TColor DefaultEditorBackgroundColorEx(TqaEditStateColorKind kind);
    virtual TColor DefaultEditorTextColor(bool isDisabled);
    virtual TColor DefaultEditorTextColorEx(TqaEditStateColorKind kind);
    virtual TColor DefaultFilterBoxColor();
    virtual TColor DefaultFilterBoxTextColor();
    virtual TColor DefaultFixedSeparatorColor();
    virtual TColor DefaultFooterColor();
    virtual TColor DefaultFooterTextColor();
    virtual TColor DefaultGridDetailsSiteColor();
    virtual TColor DefaultGridLineColor();
    virtual TColor DefaultGroupByBoxColor();
    virtual TColor DefaultGroupByBoxTextColor();
    virtual TColor DefaultGroupColor();
    virtual TColor DefaultGroupTextColor();
    virtual TColor DefaultHeaderBackgroundColor();
    virtual TColor DefaultHeaderBackgroundTextColor();
    virtual TColor DefaultHeaderColor();
    virtual TColor DefaultHeaderTextColor();
    virtual TColor DefaultHyperlinkTextColor();
    virtual TColor DefaultInactiveColor();
    virtual TColor DefaultInactiveTextColor();
    virtual TColor DefaultPreviewTextColor();
    virtual TColor DefaultRecordSeparatorColor();
    virtual TColor DefaultSizeGripAreaColor();
    virtual TColor DefaultTreeListGridLineColor();
    virtual TColor DefaultTreeListTreeLineColor();
    virtual TColor DefaultVGridBandLineColor();
    virtual TColor DefaultVGridCategoryColor();
    virtual TColor DefaultVGridCategoryTextColor();
    virtual TColor DefaultVGridHeaderColor();
    virtual TColor DefaultVGridHeaderTextColor();
    virtual TColor DefaultVGridLineColor();
    virtual TColor DefaultDateNavigatorContentColor();
    virtual TColor DefaultDateNavigatorHeaderColor();
    virtual TColor DefaultDateNavigatorHeaderTextColor(bool isHighlight);
    virtual TColor DefaultDateNavigatorHolydayTextColor();
    virtual TColor DefaultDateNavigatorInactiveTextColor();
    virtual TColor DefaultDateNavigatorSelectionColor();
    virtual TColor DefaultDateNavigatorSelectionTextColor();
    virtual TColor DefaultDateNavigatorSeparator1Color();
    virtual TColor DefaultDateNavigatorSeparator2Color();
    virtual TColor DefaultDateNavigatorTextColor();
    virtual TColor DefaultDateNavigatorTodayFrameColor();
    virtual TColor DefaultDateNavigatorTodayTextColor();
    virtual TColor DefaultSchedulerBackgroundColor();
    virtual TColor DefaultSchedulerBorderColor();
    virtual TColor DefaultSchedulerContentColor(int32_t resourceIndex);
    virtual TColor DefaultSchedulerControlColor();
    virtual TColor DefaultSchedulerNavigatorColor();
    virtual TColor DefaultSchedulerTextColor();
    virtual TColor DefaultSchedulerTimeRulerColor();
    virtual TColor DefaultSchedulerTimeRulerTextColor();
    virtual TColor DefaultSchedulerViewContentColor();
    virtual TColor DefaultSchedulerViewSelectedTextColor();
    virtual TColor DefaultSchedulerViewTextColor();
    virtual TColor DefaultSchedulerYearViewUnusedContentColor(bool isWorkTime);
    virtual TColor DefaultSelectionColor();
    virtual TColor DefaultSelectionTextColor();
    virtual TColor DefaultSeparatorColor();
    virtual TColor DefaultTabColor();
    virtual TColor DefaultTabTextColor();
    virtual TColor DefaultTabsBackgroundColor();
    virtual TColor DefaultRootTabsBackgroundColor();
    virtual TColor DefaultTimeGridMajorScaleColor();
    virtual TColor DefaultTimeGridMajorScaleTextColor();
    virtual TColor DefaultTimeGridMinorScaleColor();
    virtual TColor DefaultTimeGridMinorScaleTextColor();
    virtual TColor DefaultTimeGridSelectionBarColor();
    virtual TColor DefaultChartDiagramValueBorderColor();
    virtual TColor DefaultChartDiagramValueCaptionTextColor();
    virtual TColor DefaultChartHistogramAxisColor();
    virtual TColor DefaultChartHistogramGridLineColor();
    virtual TColor DefaultChartHistogramPlotColor();
    virtual TColor DefaultChartPieDiagramSeriesSiteBorderColor();
    virtual TColor DefaultChartPieDiagramSeriesSiteCaptionColor();
    virtual TColor DefaultChartPieDiagramSeriesSiteCaptionTextColor();
    virtual TColor DefaultChartToolBoxDataLevelInfoBorderColor();
    virtual TColor DefaultChartToolBoxItemSeparatorColor();
    virtual TColor DefaultLayoutViewContentColor();
    virtual TColor DefaultLayoutViewContentTextColor();
    virtual TColor DefaultLayoutViewSelectionTextColor();
    virtual TColor DefaultGridOptionsTreeViewCategoryColor(bool selected);
    virtual TColor DefaultGridOptionsTreeViewCategoryTextColor(bool selected);

    // --- arrows, borders and separators
    virtual void DrawArrow(TqaCanvas* canvas, const TRect& r, TqaArrowDirection direction, TColor color);
    virtual void DrawArrow(TqaCanvas* canvas, const TRect& r, TqaButtonState state,
                           TqaArrowDirection direction, bool drawBorder = true);
    virtual void DrawArrowBorder(TqaCanvas* canvas, const TRect& r, TqaButtonState state);
    virtual void DrawCollapseArrow(TqaCanvas* canvas, const TRect& r, TColor color, int32_t lineWidth = 1);
    virtual void DrawScrollBarArrow(TqaCanvas* canvas, TRect r, TqaButtonState state,
                                    TqaArrowDirection direction);
    virtual int32_t BorderSize();
    virtual int32_t SeparatorSize();
    virtual void DrawBorder(TqaCanvas* canvas, const TRect& r);
    virtual void DrawContainerBorder(TqaCanvas* canvas, const TRect& r, TqaContainerBorderStyle style,
                                     int32_t width, TColor color, const TqaBorders& borders);
    virtual void DoDrawSeparator(TqaCanvas* canvas, const TRect& r, bool isVertical);

    // --- buttons and expand buttons
    virtual int32_t ButtonBorderSize(TqaButtonState state = qabsNormal);
    virtual TColor ButtonColor(TqaButtonState state);
    virtual TRect ButtonFocusRect(TqaCanvas* canvas, const TRect& r);
    virtual int32_t ButtonTextOffset();
    virtual int32_t ButtonTextShift();
    virtual TColor ButtonSymbolColor(TqaButtonState state, TColor defaultColor = clDefault);
    virtual TqaButtonState ButtonSymbolState(TqaButtonState state);
    virtual void DrawButton(TqaCanvas* canvas, TRect r, const QString& caption, TqaButtonState state,
                            bool drawBorder = true, TColor color = clDefault, TColor textColor = clDefault,
                            bool wordWrap = false, bool isToolButton = false);
    virtual void DrawButtonBorder(TqaCanvas* canvas, const TRect& r, TqaButtonState state);
    virtual void DrawExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded, TColor color = clDefault);
    virtual void DrawExpandButtonEx(TqaCanvas* canvas, const TRect& r, TqaButtonState state, bool expanded,
                                    TqaRotationAngle rotationAngle = ra0);
    virtual bool DrawExpandButtonFirst();
    virtual void DrawGroupExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded,
                                       TqaButtonState state);
    virtual void DrawSmallExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded, TColor borderColor,
                                       TColor color = clDefault);
    virtual int32_t ExpandButtonSize();
    virtual int32_t GroupExpandButtonSize();
    virtual bool IsButtonHotTrack();
    virtual bool IsPointOverGroupExpandButton(const TRect& r, const TPoint& p);
    virtual int32_t SmallExpandButtonSize();

    // --- filter buttons, pop-up borders, hints, screen tips
    virtual void DrawFilterActivateButton(TqaCanvas* canvas, const TRect& r, TqaButtonState state,
                                          bool checked);
    virtual void DrawFilterDropDownButton(TqaCanvas* canvas, const TRect& r, TqaButtonState state,
                                          bool isFilterActive);
    virtual void DrawFilterPanel(TqaCanvas* canvas, const TRect& r, bool transparent, TColor backgroundColor,
                                 TBitmap* backgroundBitmap);
    virtual void DrawFilterSmartTag(TqaCanvas* canvas, const TRect& r, TqaFilterSmartTagState state,
                                    bool isFilterActive);
    virtual TPoint FilterActivateButtonSize();
    virtual TPoint FilterDropDownButtonSize();
    virtual TSize FilterSmartTagSize();
    // r comes back as the client area: one pixel in from what it was, in
    // every style.
    virtual void DrawEditPopupWindowBorder(TqaCanvas* canvas, TRect& r, TqaEditPopupBorderStyle borderStyle,
                                           bool clientEdge);
    virtual void DrawWindowContent(TqaCanvas* canvas, const TRect& r);
    virtual int32_t GetEditPopupWindowBorderWidth(TqaEditPopupBorderStyle style);
    virtual int32_t GetEditPopupWindowClientEdgeWidth(TqaEditPopupBorderStyle style);
    virtual TqaPopupBorderStyle PopupBorderStyle();
    virtual TColor GetHintBorderColor();
    virtual void DrawHintBackground(TqaCanvas* canvas, const TRect& r, TColor color = clDefault);
    virtual TColor ScreenTipGetDescriptionTextColor();
    virtual TColor ScreenTipGetTitleTextColor();
    virtual int32_t ScreenTipGetFooterLineSize();
    virtual void ScreenTipDrawBackground(TqaCanvas* canvas, const TRect& r);
    virtual void ScreenTipDrawFooterLine(TqaCanvas* canvas, const TRect& r);

    // --- tabs
    virtual void DrawTab(TqaCanvas* canvas, const TRect& r, const TqaBorders& borders, const QString& text,
                         TqaButtonState state, bool vertical, TFont* font, TColor textColor, TColor bkColor,
                         bool showPrefix = false);
    virtual void DrawTabBorder(TqaCanvas* canvas, const TRect& r, TqaBorder border, const TqaBorders& borders,
                               bool vertical);
    virtual void DrawTabsRoot(TqaCanvas* canvas, const TRect& r, const TqaBorders& borders, bool vertical);
    virtual bool IsDrawTabImplemented(bool vertical);
    virtual bool IsTabHotTrack(bool vertical);
    virtual int32_t TabBorderSize(bool vertical = false);

    // --- headers and sorting marks
    virtual void DrawHeader(TqaCanvas* canvas, const TRect& bounds, const TRect& textAreaBounds,
                            const TqaNeighbors& neighbors, const TqaBorders& borders, TqaButtonState state,
                            TAlignment alignmentHorz, TqaAlignmentVert alignmentVert, bool multiLine,
                            bool showEndEllipsis, const QString& text, TFont* font, TColor textColor,
                            TColor bkColor, const TqaDrawBackgroundEvent& onDrawBackground = nullptr,
                            bool isLast = false, bool isGroup = false);
    virtual void DrawHeaderEx(TqaCanvas* canvas, const TRect& bounds, const TRect& textAreaBounds,
                              const TqaNeighbors& neighbors, const TqaBorders& borders, TqaButtonState state,
                              TAlignment alignmentHorz, TqaAlignmentVert alignmentVert, bool multiLine,
                              bool showEndEllipsis, const QString& text, TFont* font, TColor textColor,
                              TColor bkColor, const TqaDrawBackgroundEvent& onDrawBackground = nullptr);
    virtual void DrawHeaderBorder(TqaCanvas* canvas, const TRect& r, const TqaNeighbors& neighbors,
                                  const TqaBorders& borders);
    virtual void DrawHeaderPressed(TqaCanvas* canvas, const TRect& bounds);
    virtual void DrawHeaderControlSection(TqaCanvas* canvas, const TRect& bounds, const TRect& textAreaBounds,
                                          const TqaNeighbors& neighbors, const TqaBorders& borders,
                                          TqaButtonState state, TAlignment alignmentHorz,
                                          TqaAlignmentVert alignmentVert, bool multiLine, bool showEndEllipsis,
                                          const QString& text, TFont* font, TColor textColor, TColor bkColor);
    virtual void DrawHeaderControlSectionBorder(TqaCanvas* canvas, const TRect& r, const TqaBorders& borders,
                                                TqaButtonState state);
    virtual void DrawHeaderControlSectionContent(TqaCanvas* canvas, const TRect& bounds,
                                                 const TRect& textAreaBounds, TqaButtonState state,
                                                 TAlignment alignmentHorz, TqaAlignmentVert alignmentVert,
                                                 bool multiLine, bool showEndEllipsis, const QString& text,
                                                 TFont* font, TColor textColor, TColor bkColor);
    // Engraved when disabled.
    virtual void DrawHeaderControlSectionText(TqaCanvas* canvas, const TRect& textAreaBounds,
                                              TqaButtonState state, TAlignment alignmentHorz,
                                              TqaAlignmentVert alignmentVert, bool multiLine,
                                              bool showEndEllipsis, const QString& text, TFont* font,
                                              TColor textColor);
    // Both ends indentSize wide from the view parameters, the middle in the colour.
    virtual void DrawHeaderSeparator(TqaCanvas* canvas, const TRect& bounds, int32_t indentSize, TColor color,
                                     const TqaViewParams& viewParams);
    virtual void DrawSortingMark(TqaCanvas* canvas, const TRect& r, bool ascendingSorting);
    virtual void DrawSummarySortingMark(TqaCanvas* canvas, const TRect& r, bool ascendingSorting);
    virtual TqaBorders HeaderBorders(const TqaNeighbors& neighbors);
    virtual int32_t HeaderBorderSize();
    virtual TRect HeaderBounds(const TRect& bounds, const TqaNeighbors& neighbors, const TqaBorders& borders);
    virtual TRect HeaderContentBounds(const TRect& bounds, const TqaBorders& borders);
    virtual bool HeaderDrawCellsFirst();
    virtual int32_t HeaderHeight(int32_t fontHeight);
    virtual int32_t HeaderControlSectionBorderSize(TqaButtonState state);
    virtual TRect HeaderControlSectionTextAreaBounds(const TRect& bounds, TqaButtonState state);
    virtual TRect HeaderControlSectionContentBounds(const TRect& bounds, TqaButtonState state);
    virtual int32_t HeaderWidth(TqaCanvas* canvas, const TqaBorders& borders, const QString& text, TFont* font);
    virtual bool IsHeaderHotTrack();
    virtual TPoint SortingMarkAreaSize();
    virtual TPoint SortingMarkSize();
    virtual TPoint SummarySortingMarkSize();

    // --- grid areas
    virtual void DrawGroupByBox(TqaCanvas* canvas, const TRect& r, bool transparent, TColor backgroundColor,
                                TBitmap* backgroundBitmap);
    virtual int32_t GridBordersOverlapSize();
    virtual TColor GridGroupRowStyleOffice11ContentColor(bool hasData);
    virtual TColor GridGroupRowStyleOffice11SeparatorColor();
    virtual TColor GridGroupRowStyleOffice11TextColor();
    virtual bool GridDrawHeaderCellsFirst();
    virtual TColor PivotGridHeadersAreaColor();
    virtual TColor PivotGridHeadersAreaTextColor();

    // --- layout-view records
    virtual void LayoutViewDrawItem(TqaCanvas* canvas, const TRect& bounds, TqaButtonState state,
                                    const TqaBorders& borders);
    virtual void LayoutViewDrawRecordCaption(TqaCanvas* canvas, const TRect& bounds, TqaGroupBoxCaptionPosition position,
                                             TqaButtonState state);
    // The frame is taken out of the clip region, so that a following fill keeps it.
    virtual void LayoutViewDrawRecordBorder(TqaCanvas* canvas, const TRect& bounds, TqaButtonState state,
                                            const TqaBorders& borders);
    virtual void LayoutViewDrawRecordContent(TqaCanvas* canvas, const TRect& bounds,
                                             TqaGroupBoxCaptionPosition captionPosition, TqaButtonState state,
                                             const TqaBorders& borders);
    virtual void LayoutViewDrawRecordExpandButton(TqaCanvas* canvas, const TRect& bounds, TqaButtonState state,
                                                  bool expanded);
    virtual TRect LayoutViewGetPadding(TqaLayoutElement element);
    virtual TRect LayoutViewGetSpacing(TqaLayoutElement element);
    virtual int32_t LayoutViewRecordCaptionTailSize(TqaGroupBoxCaptionPosition captionPosition);
    virtual int32_t ChartToolBoxDataLevelInfoBorderSize();

    // --- footers
    virtual TqaBorders FooterBorders();
    virtual int32_t FooterBorderSize();
    virtual int32_t FooterCellBorderSize();
    virtual int32_t FooterCellOffset();
    virtual bool FooterDrawCellsFirst();
    virtual TColor FooterSeparatorColor();
    virtual int32_t FooterSeparatorSize();
    virtual void DrawFooterCell(TqaCanvas* canvas, const TRect& bounds, TAlignment alignmentHorz,
                                TqaAlignmentVert alignmentVert, bool multiLine, const QString& text, TFont* font,
                                TColor textColor, TColor bkColor,
                                const TqaDrawBackgroundEvent& onDrawBackground = nullptr);
    virtual void DrawFooterCellContent(TqaCanvas* canvas, const TRect& bounds, TAlignment alignmentHorz,
                                       TqaAlignmentVert alignmentVert, bool multiLine, const QString& text,
                                       TFont* font, TColor textColor, TColor bkColor,
                                       const TqaDrawBackgroundEvent& onDrawBackground = nullptr);
    virtual void DrawFooterBorder(TqaCanvas* canvas, const TRect& r);
    virtual void DrawFooterBorderEx(TqaCanvas* canvas, const TRect& r, const TqaBorders& borders);
    virtual void DrawFooterCellBorder(TqaCanvas* canvas, const TRect& r);
    virtual void DrawFooterContent(TqaCanvas* canvas, const TRect& r, const TqaViewParams& viewParams);
    virtual void DrawFooterSeparator(TqaCanvas* canvas, const TRect& r);
    TRect FooterCellContentArea(const TRect& bounds);
    TRect FooterCellTextArea(const TRect& bounds);
    // Clipped to the bounds; the clip comes back also when drawing fails.
    void DrawFooterPanel(TqaCanvas* canvas, const TRect& bounds, const TqaViewParams& viewParams,
                         const TqaBorders& borders);

    // --- scheduler
    // The previous or next button's text and arrow rectangles; bounds may
    // grow for a text running vertically.
    virtual void CalculateSchedulerNavigationButtonRects(bool isNextButton, bool collapsed,
                                                         const TSize& prevButtonTextSize,
                                                         const TSize& nextButtonTextSize, TRect& bounds,
                                                         TRect& textRect, TRect& arrowRect);
    virtual void DrawMonthHeader(TqaCanvas* canvas, const TRect& bounds, const QString& text,
                                 const TqaNeighbors& neighbors, const TqaViewParams& viewParams,
                                 const TqaArrowDirections& arrows, int32_t sideWidth,
                                 const TqaDrawBackgroundEvent& onDrawBackground = nullptr);
    virtual void DrawSchedulerBorder(TqaCanvas* canvas, const TRect& r);
    virtual void DrawSchedulerEventProgress(TqaCanvas* canvas, const TRect& bounds, const TRect& progress,
                                            const TqaViewParams& viewParams, bool transparent);
    // A bar with slanted legs.
    virtual void DrawSchedulerGroup(TqaCanvas* canvas, const TRect& r, TColor color);
    // A grey diamond.
    virtual void DrawSchedulerMilestone(TqaCanvas* canvas, const TRect& r);
    virtual void DrawSchedulerNavigationButton(TqaCanvas* canvas, const TRect& r, bool isNextButton,
                                               TqaButtonState state, const QString& text, const TRect& textRect,
                                               const TRect& arrowRect);
    // A pointed chevron ending at a bar on the far side.
    virtual void DrawSchedulerNavigationButtonArrow(TqaCanvas* canvas, const TRect& r, bool isNextButton,
                                                    TColor color);
    virtual void DrawSchedulerNavigatorButton(TqaCanvas* canvas, const TRect& r, TqaButtonState state);
    virtual void DrawSchedulerSplitterBorder(TqaCanvas* canvas, const TRect& r, const TqaViewParams& viewParams,
                                             bool isHorizontal);
    virtual TRect SchedulerEventProgressOffsets();
    virtual TColor SchedulerNavigationButtonTextColor(bool isNextButton, TqaButtonState state,
                                                      TColor defaultColor);
    virtual void SchedulerNavigationButtonSizes(bool isNextButton, TRect& borders, TSize& arrowSize,
                                                bool& hasTextArea);
    virtual void DrawSchedulerNavigationButtonContent(TqaCanvas* canvas, const TRect& r, const TRect& arrowRect,
                                                      bool isNextButton, TqaButtonState state);

    // --- editor buttons and containers
    virtual void DrawEditorButton(TqaCanvas* canvas, const TRect& r, TqaEditBtnKind buttonKind,
                                  TqaButtonState state, TqaEditBtnPosition position = qabpRight);
    virtual int32_t EditButtonTextOffset();
    virtual TSize EditButtonSize();
    virtual TColor EditButtonTextColor();
    virtual TColor GetContainerBorderColor(bool isHighlightBorder);
    virtual int32_t GetContainerBorderWidth(TqaContainerBorderStyle borderStyle);

    // --- clock and navigators
    virtual TSize ClockSize();
    // Marks every five minutes, hour and minute hands, a red second hand.
    virtual void DrawClock(TqaCanvas* canvas, const TRect& r, TDateTime dateTime, TColor backgroundColor);
    // r comes back as the area inside the header's edge.
    virtual void DrawDateNavigatorDateHeader(TqaCanvas* canvas, TRect& r);
    virtual void DrawNavigatorBorder(TqaCanvas* canvas, const TRect& r, bool selected);
    virtual void DrawNavigatorButton(TqaCanvas* canvas, const TRect& r, TqaButtonState state,
                                     TColor backgroundColor);
    virtual void DrawNavigatorButtonGlyph(TqaCanvas* canvas, TCustomImageList* imageList, int32_t imageIndex,
                                          const TRect& glyphRect, bool enabled, bool userGlyphs);
    virtual bool NavigatorBorderOverlap();
    virtual int32_t NavigatorBorderSize();
    virtual TRect NavigatorButtonGlyphPadding();
    virtual TSize NavigatorButtonGlyphSize();
    virtual TPoint NavigatorButtonPressedGlyphOffset();
    virtual TSize NavigatorButtonMinSize();

    // --- progress bar
    virtual void DrawProgressBarBorder(TqaCanvas* canvas, const TRect& r, bool vertical);
    virtual void DrawProgressBarChunk(TqaCanvas* canvas, const TRect& r, bool vertical);
    // Over a bar that is not solid the part of the text over the chunk
    // takes the filled area's colour, or inverts what lies under it.
    virtual void DrawProgressBarText(TqaCanvas* canvas, bool vertical, bool solid, const QString& text,
                                     const TRect& textRect, const TRect& progressBarRect,
                                     const TRect& progressChunkRect, TColor textColor);
    virtual TRect ProgressBarBorderSize(bool vertical);
    virtual TColor ProgressBarTextColor();
    virtual TColor ProgressBarTextColorEx(bool isFilledArea);

    // --- group boxes and panels
    virtual void DrawGroupBoxBackground(TqaCanvas* canvas, const TRect& bounds, const TRect& r);
    virtual void DrawGroupBoxCaption(TqaCanvas* canvas, const TRect& captionRect,
                                     TqaGroupBoxCaptionPosition captionPosition);
    virtual void DrawGroupBoxContent(TqaCanvas* canvas, const TRect& borderRect,
                                     TqaGroupBoxCaptionPosition captionPosition, const TqaBorders& borders);
    virtual void DrawGroupBoxFrame(TqaCanvas* canvas, const TRect& r, bool enabled,
                                   TqaGroupBoxCaptionPosition captionPosition, const TqaBorders& borders);
    virtual void DrawGroupBoxExpandButton(TqaCanvas* canvas, const TRect& r, TqaButtonState state, bool expanded,
                                          TqaRotationAngle rotationAngle);
    virtual TRect GroupBoxBorderSize(bool caption, TqaGroupBoxCaptionPosition captionPosition);
    virtual int32_t GroupBoxCaptionTailSize(TqaGroupBoxCaptionPosition captionPosition);
    virtual TColor GroupBoxTextColor(bool enabled, TqaGroupBoxCaptionPosition captionPosition);
    virtual bool IsGroupBoxTransparent(bool isCaption, TqaGroupBoxCaptionPosition captionPosition);
    virtual void DrawPanelBackground(TqaCanvas* canvas, TControl* control, const TRect& bounds, TColor colorFrom,
                                     TColor colorTo);
    virtual void DrawPanelBorders(TqaCanvas* canvas, const TRect& borderRect);
    virtual void DrawPanelCaption(TqaCanvas* canvas, const TRect& captionRect,
                                  TqaGroupBoxCaptionPosition captionPosition);
    virtual void DrawPanelContent(TqaCanvas* canvas, const TRect& borderRect, bool border);
    virtual TRect PanelBorderSize();
    virtual TColor PanelTextColor();

    // --- track bar
    // One pixel more at the right and at the bottom.
    virtual void CorrectThumbRect(TqaCanvas* canvas, TRect& r, bool horizontal, TqaTrackBarTicksAlign ticks);
    virtual void DrawTrackBarTrack(TqaCanvas* canvas, const TRect& r, const TRect& selection, bool showSelection,
                                   bool enabled, bool horizontal, TColor trackColor);
    virtual void DrawTrackBarTrackBounds(TqaCanvas* canvas, const TRect& r);
    // A filled rectangle for ticks on both sides, else a pentagon pointing
    // at the ticks; the borders come from the two border operations.
    virtual void DrawTrackBarThumb(TqaCanvas* canvas, const TRect& r, TqaButtonState state, bool horizontal,
                                   TqaTrackBarTicksAlign ticks, TColor thumbColor);
    virtual void DrawTrackBarThumbBorderUpDown(TqaCanvas* canvas, const std::vector<TPoint>& lightPolyLine,
                                               const std::vector<TPoint>& shadowPolyLine,
                                               const std::vector<TPoint>& darkPolyLine);
    virtual void DrawTrackBarThumbBorderBoth(TqaCanvas* canvas, const TRect& r);
    virtual TSize TrackBarThumbSize(bool horizontal);
    virtual TColor TrackBarTicksColor(const QString& text);
    virtual int32_t TrackBarTrackSize();

    // --- backgrounds, print preview and small elements
    virtual TColor LayoutControlEmptyAreaColor();
    virtual void DrawLayoutControlBackground(TqaCanvas* canvas, const TRect& r);
    virtual void DrawScrollBoxBackground(TqaCanvas* canvas, const TRect& r, TColor color);
    virtual TRect PrintPreviewPageBordersWidth();
    virtual void DrawPrintPreviewBackground(TqaCanvas* canvas, const TRect& r);
    // A frame around the content (highlighted when selected) and a shadow
    // two pixels to the right and below.
    virtual void DrawPrintPreviewPageBackground(TqaCanvas* canvas, const TRect& borderRect,
                                                const TRect& contentRect, bool selected, bool drawContent);
    virtual TColor CalcEditButtonTextColor(TqaCalcButtonKind buttonKind);
    virtual TColor GetCustomizationFormListBackgroundColor();
    virtual void DrawMessageBox(TqaCanvas* canvas, const TRect& bounds, const QString& message, TFont* font,
                                TColor color);

    // --- breadcrumb edit
    virtual TColor BreadcrumbEditBackgroundColor(TqeBreadcrumbEditState state);
    virtual TRect BreadcrumbEditBordersSize();
    virtual int32_t BreadcrumbEditButtonAreaSeparatorSize();
    virtual TRect BreadcrumbEditButtonContentOffsets(bool isFirst, bool isLast);
    virtual int32_t BreadcrumbEditDropDownButtonWidth();
    virtual bool BreadcrumbEditIsFadingSupports();
    virtual int32_t BreadcrumbEditNodeDelimiterSize();
    virtual TColor BreadcrumbEditNodeTextColor(TqeBreadcrumbEditButtonState state);
    virtual TRect BreadcrumbEditNodeTextOffsets();
    virtual TSize BreadcrumbEditProgressChunkOverlaySize();
    virtual TRect BreadcrumbEditProgressChunkPadding();
    virtual void DrawBreadcrumbEditBorders(TqaCanvas* canvas, const TRect& r, const TqaBorders& borders,
                                           TqeBreadcrumbEditState state);
    virtual void DrawBreadcrumbEditButtonAreaSeparator(TqaCanvas* canvas, const TRect& r,
                                                       TqeBreadcrumbEditState state);
    // Nothing until hot: a breadcrumb shows plain text at rest.
    virtual void DrawBreadcrumbEditButton(TqaCanvas* canvas, const TRect& r, TqeBreadcrumbEditButtonState state,
                                          bool isFirst, bool isLast);
    virtual void DrawBreadcrumbEditDropDownButton(TqaCanvas* canvas, const TRect& r,
                                                  TqeBreadcrumbEditButtonState state, bool isInEditor);
    virtual void DrawBreadcrumbEditDropDownButtonGlyph(TqaCanvas* canvas, const TRect& r,
                                                       TqeBreadcrumbEditButtonState state, bool isInEditor);
    virtual void DrawBreadcrumbEditNode(TqaCanvas* canvas, const TRect& r, TqeBreadcrumbEditButtonState state,
                                        bool hasDelimiter);
    virtual void DrawBreadcrumbEditNodeDelimiter(TqaCanvas* canvas, const TRect& r,
                                                 TqeBreadcrumbEditButtonState state);
    virtual void DrawBreadcrumbEditNodeDelimiterGlyph(TqaCanvas* canvas, const TRect& r,
                                                      TqeBreadcrumbEditButtonState state);
    virtual void DrawBreadcrumbEditNodeMoreButtonGlyph(TqaCanvas* canvas, const TRect& r,
                                                       TqeBreadcrumbEditButtonState state);
    virtual void DrawBreadcrumbEditProgressChunk(TqaCanvas* canvas, const TRect& r);
    virtual void DrawBreadcrumbEditProgressChunkOverlay(TqaCanvas* canvas, const TRect& r);

    // --- drop-down list box
    virtual void DrawDropDownListBoxBackground(TqaCanvas* canvas, const TRect& r, bool hasBorders);
    virtual void DrawDropDownListBoxGutterBackground(TqaCanvas* canvas, const TRect& r);
    virtual void DrawDropDownListBoxSelection(TqaCanvas* canvas, const TRect& r, const TRect& gutterRect);
    // A sunken line two pixels high across the middle.
    virtual void DrawDropDownListBoxSeparator(TqaCanvas* canvas, const TRect& r, const TRect& gutterRect);
    virtual int32_t DropDownListBoxBordersSize();
    virtual TRect DropDownListBoxItemImageOffsets();
    virtual TColor DropDownListBoxItemTextColor(bool selected);
    virtual TRect DropDownListBoxItemTextOffsets();
    virtual int32_t DropDownListBoxSeparatorSize();

    // --- alert window
    virtual TRect AlertWindowButtonContentOffsets(TqeAlertWindowButtonKind kind);
    // A custom button keeps the size the caller passed.
    virtual void AlertWindowButtonGlyphSize(TqeAlertWindowButtonKind kind, TSize& size);
    virtual TRect AlertWindowContentOffsets();
    virtual int32_t AlertWindowCornerRadius();
    virtual TColor AlertWindowNavigationPanelTextColor();
    virtual TColor AlertWindowTextColor();
    virtual void DrawAlertWindowBackground(TqaCanvas* canvas, const TRect& bounds);
    // Pressed while down; a close cross, a pin (pinned while down), an
    // arrow, or no glyph for a custom button.
    virtual void DrawAlertWindowButton(TqaCanvas* canvas, const TRect& bounds, TqaButtonState state,
                                       TqeAlertWindowButtonKind kind, bool down);
    virtual void DrawAlertWindowNavigationPanel(TqaCanvas* canvas, const TRect& bounds);

    // --- gallery
    virtual TColor GetGalleryItemImageFrameColor();
    virtual void DrawGalleryBackground(TqaCanvas* canvas, const TRect& bounds);
    virtual void DrawGalleryGroupHeader(TqaCanvas* canvas, const TRect& bounds, const TRect& textAreaBounds,
                                        const QString& text, TFont* font, TColor textColor);
    // A translucent blue over hot, pressed and checked items, framed.
    virtual void DrawGalleryItemSelection(TqaCanvas* canvas, const TRect& r, TqeGalleryItemViewState viewState);
    virtual void DrawGalleryItemImageFrame(TqaCanvas* canvas, const TRect& r);
    virtual TColor GetColorGalleryGlyphFrameColor();

    // --- bevels
    virtual TSize GetBevelMinimalShapeSize(TqeBevelShape shape);
    virtual void GetBevelShapeColors(TColor& color1, TColor& color2);
    // A box: color1 left and top, color2 right and bottom; a frame: an
    // etched double line; one colour when color2 is clNone.
    virtual void DrawBevelFrame(TqaCanvas* canvas, const TRect& r, TColor color1, TColor color2, bool boxStyle);
    virtual void DrawBevelLine(TqaCanvas* canvas, const TRect& r, TColor color1, TColor color2, bool isVertical);
    virtual void DrawBevelShape(TqaCanvas* canvas, const TRect& r, TqeBevelShape shape, TqeBevelStyle style);

    // --- splitter
    virtual TColor GetSplitterInnerColor(bool highlighted);
    virtual TColor GetSplitterOuterColor(bool highlighted);
    // A dotted line with one-pixel gaps 5 and 2 before and 1 and 4 after
    // the middle; doubled, one pixel lower and right, when thicker than 1.
    virtual void DrawSplitter(TqaCanvas* canvas, const TRect& r, bool highlighted, bool clicked,
                              bool horizontal);
    virtual TSize GetSplitterSize(bool horizontal);

    // --- record indicator
    virtual void DrawIndicatorCustomizationMark(TqaCanvas* canvas, const TRect& r, TColor color);
    virtual void DrawIndicatorImage(TqaCanvas* canvas, const TRect& r, TqaIndicatorKind kind);
    // A header cell (bordered as a column's neighbour above and below) in
    // the colour, with the kind's picture in its middle.
    virtual void DrawIndicatorItem(TqaCanvas* canvas, const TRect& r, TqaIndicatorKind kind, TColor color,
                                   const TqaDrawBackgroundEvent& onDrawBackground = nullptr);
    // The same through DrawHeaderEx, bordered on all sides.
    virtual void DrawIndicatorItemEx(TqaCanvas* canvas, const TRect& r, TqaIndicatorKind kind, TColor color,
                                     const TqaDrawBackgroundEvent& onDrawBackground = nullptr);
    virtual bool IndicatorDrawItemsFirst();

    // --- scroll bar, size grip, small close button
    virtual int32_t ScrollBarMinimalThumbSize(bool vertical);
    virtual void DrawScrollBarBackground(TqaCanvas* canvas, const TRect& r, bool horizontal);
    virtual void DrawScrollBarPart(TqaCanvas* canvas, bool horizontal, TRect r, TqaScrollBarPart part,
                                   TqaButtonState state);
    virtual TSize SizeGripSize();
    virtual void DoDrawSizeGrip(TqaCanvas* canvas, const TRect& r);
    virtual void DrawSizeGrip(TqaCanvas* canvas, const TRect& r, TColor backgroundColor = clDefault,
                              TqeCorner corner = coBottomRight);
    virtual TPoint FilterCloseButtonSize();
    virtual TSize SmallCloseButtonSize();
    virtual void DrawFilterCloseButton(TqaCanvas* canvas, const TRect& r, TqaButtonState state);
    virtual void DrawSmallCloseButton(TqaCanvas* canvas, const TRect& r, TqaButtonState state);

    // --- check box, radio button, label line
    virtual int32_t CheckBorderSize();
    virtual TColor CheckButtonColor(TqaButtonState state);
    virtual TSize CheckButtonSize();
    virtual void DrawCheck(TqaCanvas* canvas, const TRect& r, TqaButtonState state, bool checked,
                           TColor color);
    virtual void DrawCheckBorder(TqaCanvas* canvas, const TRect& r, TqaButtonState state);
    virtual void DrawCheckButton(TqaCanvas* canvas, TRect r, TqaButtonState state, bool checked);
    virtual void DrawCheckButton(TqaCanvas* canvas, TRect r, TqaButtonState state,
                                 TqaCheckBoxState checkState);
    virtual void DrawRadioButton(TqaCanvas* canvas, int32_t x, int32_t y, TqaButtonState buttonState,
                                 bool checked, bool focused, TColor brushColor, bool isDesigning = false);
    virtual TColor RadioButtonBodyColor(TqaButtonState state);
    virtual TSize RadioButtonSize();
    virtual void DrawLabelLine(TqaCanvas* canvas, const TRect& r, TColor outerColor, TColor innerColor,
                               bool isVertical);
    virtual int32_t LabelLineHeight();

    // --- not virtual
    // A pin seen from the side pointing down when pinned, else lying and
    // pointing left.
    void DrawPin(TqaCanvas* canvas, const TRect& bounds, TColor color, bool pinned);
    // The height of a pop-up window's sizing panel: room for a scroll bar,
    // the size grip or the small close button, whichever is largest.
    int32_t PopupPanelSize();
    // Splits a pop-up window's area (less its borders) into the client area
    // and the panel at the grip's edge, with the grip and close button in it.
    void CalculatePopupPanelClientRect(TRect& clientRect, TRect& panelRect, TRect& gripRect,
                                       TRect& closeButtonRect, TqeCorner corner, const TRect& borders,
                                       const TRect& panelBorders, int32_t panelHeight, bool showCloseButton,
                                       bool showGripSize);
    // Paints a pop-up window's frame and its sizing panel over the window's
    // whole area (border and panel lie outside its client area); the grip
    // and close button are given in screen coordinates.
    void DrawPopupNCPanel(TWinControl* window, bool mouseAboveCloseButton, bool closeButtonIsTracking,
                          TqeCorner corner, const TRect& closeButtonRect, const TRect& gripRect, TColor borderColor);
    // The panel's border ring, grip, close button and face; the bounds leave
    // the clip afterwards.
    void DrawPopupPanelBand(TqaCanvas* canvas, const TRect& bounds, const TRect& gripRect,
                            const TRect& closeButtonRect, TqeCorner gripCorner, TqaButtonState closeButtonState,
                            const TRect& borders, TColor borderColor, bool showGripSize, bool showCloseButton);
    void CalculateArrowPoints(TRect r, TqaArrowPoints& p, TqaArrowDirection direction, bool proportional,
                              int32_t arrowSize = 0);
    void DrawSeparator(TqaCanvas* canvas, const TRect& r, bool isVertical);
    void DrawButtonCross(TqaCanvas* canvas, const TRect& r, TColor color, TqaButtonState state);

    // --- protected helpers, public so that painters can lend each other their drawing
    virtual TColor HotTrackedTextColor();
    virtual void DrawBackgroundArea(TqaCanvas* canvas, const TRect& r, TBitmap* backgroundBitmap,
                                    TColor backgroundColor, bool transparent);
    virtual void DrawDropDownArrowGlyph(TqaCanvas* canvas, const TRect& r, TColor color);
    virtual void DrawCellContent(TqaCanvas* canvas, const TRect& bounds, const TRect& textAreaBounds,
                                 TqaButtonState state, TAlignment alignmentHorz,
                                 TqaAlignmentVert alignmentVert, bool multiLine, bool showEndEllipsis,
                                 const QString& text, TFont* font, TColor textColor, TColor bkColor,
                                 const TqaDrawBackgroundEvent& onDrawBackground, bool isFooter = false);
    virtual void DrawFilterGlyph(TqaCanvas* canvas, const TRect& r, TqaFilterSmartTagState state,
                                 bool isActive);
    virtual TColor FilterGlyphColor(TqaFilterSmartTagState state, bool isActive);
    virtual TRect SeparatorBounds(const TRect& r, int32_t size, bool isVertical);
    void DrawPlusMinusSign(TqaCanvas* canvas, const TRect& r, TColor color, bool expanded);
    void DrawChevrons(TqaCanvas* canvas, const TRect& r, TqaButtonState state, bool expanded);
    static TqaArrowDirection ScrollBarPartArrowDirection(bool horizontal, TqaScrollBarPart part);
    // Arrows in squares at the left and right ends of the bounds.
    void DrawMonthHeaderArrows(TqaCanvas* canvas, const TRect& bounds, TColor color,
                               const TqaArrowDirections& arrows);
    // The points joined in the colour (nothing for clNone).
    static void DrawColoredPolyline(TqaCanvas* canvas, const std::vector<TPoint>& points, TColor color);
    // The sorting triangle in two pen colours, sized by SortingMarkSize.
    void DrawSortingArrow(TqaCanvas* canvas, const TRect& r, TColor color1, TColor color2, bool ascending);
    // The same triangle sized by SummarySortingMarkSize, under a bar.
    void DrawSummarySortingArrow(TqaCanvas* canvas, const TRect& r, TColor color1, TColor color2,
                                 bool ascending);

protected:
    // The filled triangle of three points, brush and pen in the colour.
    static void DrawTriangle(TqaCanvas* canvas, const TqaArrowPoints& p, TColor color);
};

using TqaCustomLookAndFeelPainterClass = TClass;

// ------------------------------------------------------------ the registry

class IqaLookAndFeelPainterListener {
public:
    virtual ~IqaLookAndFeelPainterListener() = default;
    virtual void PainterRegistered(TqaCustomLookAndFeelPainter* painter) = 0;
    virtual void PainterUnregistered(TqaCustomLookAndFeelPainter* painter) = 0;
};

class TqaLookAndFeelPaintersManager : public TObject {
    VELMIRA_CLASS(TqaLookAndFeelPaintersManager, TObject)

public:
    TqaLookAndFeelPaintersManager();
    ~TqaLookAndFeelPaintersManager() override;

    // Takes the painter over in every case; false (and the painter freed)
    // when one of the same name, in any case, is registered.
    bool Register(std::unique_ptr<TqaCustomLookAndFeelPainter> painter);
    // The painter is freed after everyone heard, also when a listener fails.
    bool Unregister(const QString& name);
    bool GetPainter(TqaLookAndFeelStyle style, TqaCustomLookAndFeelPainter*& painter) const;
    TqaCustomLookAndFeelPainter* GetPainter(TqaLookAndFeelStyle style) const;
    bool GetPainter(const QString& name, TqaCustomLookAndFeelPainter*& painter) const;
    TqaCustomLookAndFeelPainter* GetPainter(const QString& name) const;
    TqaCustomLookAndFeelPainter* GetItem(int32_t index) const;
    int32_t GetCount() const { return static_cast<int32_t>(FPainters.size()); }
    void AddListener(IqaLookAndFeelPainterListener* listener);
    void RemoveListener(IqaLookAndFeelPainterListener* listener);

private:
    int32_t IndexOf(const QString& name) const;
    void NotifyListeners(TqaCustomLookAndFeelPainter* painter, bool registered);

    std::vector<IqaLookAndFeelPainterListener*> FListeners;
    std::vector<std::unique_ptr<TqaCustomLookAndFeelPainter>> FPainters;
};

// The one registry; null before the unit starts and after it ends.
TqaLookAndFeelPaintersManager* PaintersManager();

// The registry's hook into the settings: what makes every look-and-feel
// pick its painter again after a painter came or went. The settings unit
// installs it.
using TqaPaintersChangedHook = std::function<void(TqaCustomLookAndFeelPainter* painter, bool registered)>;
void SetPaintersChangedHook(TqaPaintersChangedHook hook);

// ------------------------------------------------------------ shared pictures

// The record-indicator glyphs, 8 x 9, white transparent; index = kind - 1.
TCustomImageList* qaIndicatorImages();
// The scroll-bar page checkers (index 0 face/highlight, 1 black/dark shadow).
TBitmap* qaScrollBarBitmap(int32_t index);
// Fills both checkers again, making them first when needed.
void RefreshScrollBarBitmaps();
// The check-box cell: 13 x 13.
TSize qaCheckButtonSize();

// Pixel classes of the radio pattern.
enum TqaRadioPixelClass : int32_t {
    rpcOutside = 0,
    rpcOuterUpperLeft = 1,
    rpcOuterLowerRight = 2,
    rpcInnerUpperLeft = 3,
    rpcInnerLowerRight = 4,
    rpcBody = 5,
    rpcCheck = 6
};
using TqaRadioButtonPattern = std::vector<std::vector<int32_t>>;

class TqaRadioButtonImageList : public TObject {
    VELMIRA_CLASS(TqaRadioButtonImageList, TObject)

public:
    TqaRadioButtonImageList();
    ~TqaRadioButtonImageList() override;

    void Draw(TqaCanvas* canvas, int32_t x, int32_t y, TColor brushColor, TqaLookAndFeelKind lookAndFeelKind,
              TqaButtonState buttonState, bool checked, bool focused, bool isDesigning);
    TSize GetSize() const;
    void Prepare();
    void Reset();

    const TqaRadioButtonPattern& GetPattern() const { return FRadioButtonPattern; }
    const TRect& GetCheckRect() const { return FRadioButtonCheckRect; }
    TCustomImageList* GetList() const { return FList.get(); }
    // The index map's entry: (state - 1) + 4 checked + 8 kind + 32 designing + 64 focused.
    static int32_t MapIndex(TqaLookAndFeelKind kind, TqaButtonState state, bool checked, bool focused,
                            bool isDesigning);

private:
    void CalculateSize();
    void CreateMaskAndPattern();
    void AddPicture(TqaLookAndFeelKind kind, TqaButtonState state, bool checked, bool focused,
                    bool isDesigning);

    std::unique_ptr<TBitmap> FButtonMask;
    std::unique_ptr<TImageList> FList;
    TRect FRadioButtonCheckRect;
    TqaRadioButtonPattern FRadioButtonPattern;
    TRect FRadioButtonRect;
};

// The colour a radio picture gives a pixel class.
TColor RadioButtonPixelColor(int32_t pixelClass, TqaLookAndFeelKind kind, TqaButtonState state, bool checked,
                             bool focused, bool isDesigning);
// Made and prepared on first call.
TqaRadioButtonImageList* RadioButtonImages();
// Whether the pictures exist (the system-colour watch rebuilds only then).
bool RadioButtonImagesExist();

// Filled from view parameters: their bitmap when set, else their colour.
void FillRectFromViewParams(TqaCanvas* canvas, const TRect& r, const TqaViewParams& params);
// The previous scheduler button is framed on its right, the next one on its left.
TqaBorders SchedulerNavigationButtonSides(bool isNextButton);

// Normal and focused breadcrumb buttons look like a normal button.
TqaButtonState BreadcrumbButtonState(TqeBreadcrumbEditButtonState state);
// Offsets scaled to the screen's pixels per inch.
TRect ScaledOffsets(int32_t left, int32_t top, int32_t right, int32_t bottom);

// A drop-down list's one-pixel separator from left to the item's right
// edge, on the item's middle row, kept inside the item.
void DrawDropDownListBoxSeparatorLine(TqaCanvas* canvas, const TRect& r, int32_t left, TColor color);

// Whether a picture of the rectangle's size can be made: not empty and
// within what a bitmap may hold (a huge rectangle draws no picture).
bool PictureFits(const TRect& r);

TqaLookAndFeelStyle LookAndFeelStyleOfKind(TqaLookAndFeelKind kind);
TqaLookAndFeelKind LookAndFeelKindOfStyle(TqaLookAndFeelStyle style);

// The unit's start and end, in their fixed order (the program's library
// registration calls them).
void InitializeLookAndFeelPainters();
void FinalizeLookAndFeelPainters();
