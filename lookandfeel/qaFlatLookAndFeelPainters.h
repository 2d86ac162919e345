/*
 * Declares two sibling painters that style controls by overriding the virtual size, colour and
 * drawing methods of TqaCustomLookAndFeelPainter. Code holding the base type can ask a size method
 * how much room a frame takes and then hand a canvas, a rectangle and often a state to the
 * matching draw method, so the two answers have to agree. Whatever a class does not override keeps
 * the base behaviour, and the two classes override different sets. Neither derives from the other;
 * what they share for scroll bars is the free function at the end, which takes the painter as a
 * base pointer and so works for both.
 */
#pragma once
// The two flat painters of the classic family: Flat, with single-line 3-D
// edges, and UltraFlat (the default), with no 3-D at all: 1-pixel frames and
// hot and pressed faces in the library's selection colours.

#include "lookandfeel/qaLookAndFeelPainters.h"

// Overrides less than its sibling below: button face colour, focus rectangle, symbol colour and
// the set of header sides, for example, stay with the base class. A change to those base methods
// therefore shows here but not in the UltraFlat painter.
class TqaFlatLookAndFeelPainter : public TqaCustomLookAndFeelPainter {
    // The macro is given the class and its direct base, so both arguments must be kept in step
    // with the inheritance list above.
    VELMIRA_CLASS(TqaFlatLookAndFeelPainter, TqaCustomLookAndFeelPainter)

public:
    QString LookAndFeelName() override;
    TqaLookAndFeelStyle LookAndFeelStyle() override;
    // Must match what DrawBorder paints: content inset by this number is overdrawn if the frame
    // gets thicker and leaves a gap if it gets thinner.
    int32_t BorderSize() override;
    // Only the size is overridden here; the separator's drawing, DoDrawSeparator, stays with the
    // base class and has to suit this width.
    int32_t SeparatorSize() override;
    void DrawBorder(TqaCanvas* canvas, const TRect& r) override;
    // A default argument is taken from the static type of the call, not from the override that
    // runs. The default here must therefore equal the base declaration's, or the same call would
    // mean different states through a base and a derived pointer.
    int32_t ButtonBorderSize(TqaButtonState state = qabsNormal) override;
    int32_t ButtonTextOffset() override;
    int32_t ButtonTextShift() override;
    void DrawButtonBorder(TqaCanvas* canvas, const TRect& r, TqaButtonState state) override;
    // clDefault stands for no colour picked by the caller, so an implementation has to test for it
    // before using the value as a real colour.
    void DrawExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded,
                          TColor color = clDefault) override;
    int32_t ExpandButtonSize() override;
    bool IsButtonHotTrack() override;
    void DrawCheckBorder(TqaCanvas* canvas, const TRect& r, TqaButtonState state) override;
    // The rectangle is passed by value, so it can be shrunk for the arrow without changing the
    // caller's copy. With a border of 2 pixels on each side, for instance, a 17 by 17 button
    // leaves 13 by 13 for the arrow.
    void DrawScrollBarPart(TqaCanvas* canvas, bool horizontal, TRect r, TqaScrollBarPart part,
                           TqaButtonState state) override;
    void DrawFilterDropDownButton(TqaCanvas* canvas, const TRect& r, TqaButtonState state,
                                  bool isFilterActive) override;
    // The single border names the side being drawn, while borders is the whole set of sides the
    // tab has; they are different types, and the set lets one side's line take account of the
    // others at the corners.
    void DrawTabBorder(TqaCanvas* canvas, const TRect& r, TqaBorder border, const TqaBorders& borders,
                       bool vertical) override;
    void DrawTabsRoot(TqaCanvas* canvas, const TRect& r, const TqaBorders& borders, bool vertical) override;
    int32_t TabBorderSize(bool vertical = false) override;
    TColor GetSplitterOuterColor(bool highlighted) override;
    // HeaderBorders is not overridden in this class, so a set of sides obtained from this painter
    // is the base class's choice.
    void DrawHeaderBorder(TqaCanvas* canvas, const TRect& r, const TqaNeighbors& neighbors,
                          const TqaBorders& borders) override;
    void DrawHeaderControlSectionBorder(TqaCanvas* canvas, const TRect& r, const TqaBorders& borders,
                                        TqaButtonState state) override;
    void DrawSortingMark(TqaCanvas* canvas, const TRect& r, bool ascendingSorting) override;
    void DrawSummarySortingMark(TqaCanvas* canvas, const TRect& r, bool ascendingSorting) override;
    int32_t HeaderBorderSize() override;
    TPoint SortingMarkSize() override;
    TPoint SummarySortingMarkSize() override;
    int32_t FooterBorderSize() override;
    int32_t FooterCellBorderSize() override;
    int32_t FooterCellOffset() override;
    void DrawFooterBorder(TqaCanvas* canvas, const TRect& r) override;
    void DrawFooterCellBorder(TqaCanvas* canvas, const TRect& r) override;
    void DrawGroupBoxFrame(TqaCanvas* canvas, const TRect& r, bool enabled,
                           TqaGroupBoxCaptionPosition captionPosition, const TqaBorders& borders) override;
    void DrawTrackBarTrackBounds(TqaCanvas* canvas, const TRect& r) override;
    // The three lists have the same type, so swapping two of them compiles silently and only shows
    // as wrong edge colours. Keep the order light, shadow, dark at every call.
    void DrawTrackBarThumbBorderUpDown(TqaCanvas* canvas, const std::vector<TPoint>& lightPolyLine,
                                       const std::vector<TPoint>& shadowPolyLine,
                                       const std::vector<TPoint>& darkPolyLine) override;
    void DrawTrackBarThumbBorderBoth(TqaCanvas* canvas, const TRect& r) override;
    // The UltraFlat version follows the same layout with other end-line colours, so a change of
    // geometry here needs the same change there.
    void DrawSchedulerSplitterBorder(TqaCanvas* canvas, const TRect& r, const TqaViewParams& viewParams,
                                     bool isHorizontal) override;
    // r comes back one row shorter, above the header's bottom line.
    void DrawDateNavigatorDateHeader(TqaCanvas* canvas, TRect& r) override;
};

// Serves as a base for further painters as well: besides the overrides it adds virtual methods of
// its own for frame and tab colours, so a descendant can recolour the style without rewriting the
// drawing.
class TqaUltraFlatLookAndFeelPainter : public TqaCustomLookAndFeelPainter {
    VELMIRA_CLASS(TqaUltraFlatLookAndFeelPainter, TqaCustomLookAndFeelPainter)

public:
    QString LookAndFeelName() override;
    // A descendant inherits this answer and LookAndFeelName too, so it must override both or it
    // will report itself as this style.
    TqaLookAndFeelStyle LookAndFeelStyle() override;
    TColor DefaultSchedulerBorderColor() override;
    int32_t BorderSize() override;
    void DrawBorder(TqaCanvas* canvas, const TRect& r) override;
    // The reverse of the Flat painter: the drawing is overridden but SeparatorSize is not, so the
    // line must fit the width the base class reports.
    void DoDrawSeparator(TqaCanvas* canvas, const TRect& r, bool isVertical) override;
    int32_t ButtonBorderSize(TqaButtonState state = qabsNormal) override;
    TColor ButtonColor(TqaButtonState state) override;
    TRect ButtonFocusRect(TqaCanvas* canvas, const TRect& r) override;
    TColor ButtonSymbolColor(TqaButtonState state, TColor defaultColor = clDefault) override;
    // Maps the button's state to the state used for its symbol, so face and symbol need not change
    // together. Pass the button's own state, not one already mapped.
    TqaButtonState ButtonSymbolState(TqaButtonState state) override;
    int32_t ButtonTextOffset() override;
    int32_t ButtonTextShift() override;
    void DrawButtonBorder(TqaCanvas* canvas, const TRect& r, TqaButtonState state) override;
    void DrawExpandButton(TqaCanvas* canvas, const TRect& r, bool expanded,
                          TColor color = clDefault) override;
    int32_t ExpandButtonSize() override;
    bool IsButtonHotTrack() override;
    void DrawCheckBorder(TqaCanvas* canvas, const TRect& r, TqaButtonState state) override;
    TColor RadioButtonBodyColor(TqaButtonState state) override;
    TPoint FilterCloseButtonSize() override;
    // Takes its rectangle by value like the Flat version, but without shrinking a button by its
    // border before the arrow is drawn.
    void DrawScrollBarPart(TqaCanvas* canvas, bool horizontal, TRect r, TqaScrollBarPart part,
                           TqaButtonState state) override;
    void DrawFilterDropDownButton(TqaCanvas* canvas, const TRect& r, TqaButtonState state,
                                  bool isFilterActive) override;
    void DrawTabBorder(TqaCanvas* canvas, const TRect& r, TqaBorder border, const TqaBorders& borders,
                       bool vertical) override;
    void DrawTabsRoot(TqaCanvas* canvas, const TRect& r, const TqaBorders& borders, bool vertical) override;
    int32_t TabBorderSize(bool vertical = false) override;
    TColor GetSplitterOuterColor(bool highlighted) override;
    // Overridden only in this painter; the Flat one keeps the base size although both choose their
    // own outer colour.
    TSize GetSplitterSize(bool horizontal) override;
    void DrawHeaderControlSectionBorder(TqaCanvas* canvas, const TRect& r, const TqaBorders& borders,
                                        TqaButtonState state) override;
    // Hot, pressed and disabled sections take the button face of their state.
    void DrawHeaderControlSectionContent(TqaCanvas* canvas, const TRect& bounds, const TRect& textAreaBounds,
                                         TqaButtonState state, TAlignment alignmentHorz,
                                         TqaAlignmentVert alignmentVert, bool multiLine, bool showEndEllipsis,
                                         const QString& text, TFont* font, TColor textColor,
                                         TColor bkColor) override;
    // Sides shared with a neighbour must be painted once only. Of two cells side by side, the
    // right one leaves out its left line because the left cell's right line already stands there;
    // drawing both would give a double line.
    void DrawHeaderBorder(TqaCanvas* canvas, const TRect& r, const TqaNeighbors& neighbors,
                          const TqaBorders& borders) override;
    // The cell with its text area one pixel in, then the lines one pixel in.
    void DrawHeaderEx(TqaCanvas* canvas, const TRect& bounds, const TRect& textAreaBounds,
                      const TqaNeighbors& neighbors, const TqaBorders& borders, TqaButtonState state,
                      TAlignment alignmentHorz, TqaAlignmentVert alignmentVert, bool multiLine,
                      bool showEndEllipsis, const QString& text, TFont* font, TColor textColor, TColor bkColor,
                      const TqaDrawBackgroundEvent& onDrawBackground = nullptr) override;
    void DrawSortingMark(TqaCanvas* canvas, const TRect& r, bool ascendingSorting) override;
    void DrawSummarySortingMark(TqaCanvas* canvas, const TRect& r, bool ascendingSorting) override;
    // A neighbour draws the shared left and top lines.
    TqaBorders HeaderBorders(const TqaNeighbors& neighbors) override;
    int32_t HeaderBorderSize() override;
    TPoint SortingMarkSize() override;
    TPoint SummarySortingMarkSize() override;
    TqaBorders FooterBorders() override;
    void DrawFooterBorder(TqaCanvas* canvas, const TRect& r) override;
    // Takes the sides from the caller, whereas DrawFooterBorder has no such parameter;
    // FooterBorders gives this style's own set.
    void DrawFooterBorderEx(TqaCanvas* canvas, const TRect& r, const TqaBorders& borders) override;
    void DrawFooterCellBorder(TqaCanvas* canvas, const TRect& r) override;
    int32_t FooterBorderSize() override;
    int32_t FooterCellBorderSize() override;
    int32_t FooterCellOffset() override;

    void DrawGroupBoxFrame(TqaCanvas* canvas, const TRect& r, bool enabled,
                           TqaGroupBoxCaptionPosition captionPosition, const TqaBorders& borders) override;
    void DrawTrackBarTrackBounds(TqaCanvas* canvas, const TRect& r) override;
    void DrawTrackBarThumbBorderUpDown(TqaCanvas* canvas, const std::vector<TPoint>& lightPolyLine,
                                       const std::vector<TPoint>& shadowPolyLine,
                                       const std::vector<TPoint>& darkPolyLine) override;
    void DrawTrackBarThumbBorderBoth(TqaCanvas* canvas, const TRect& r) override;
    // Both rectangles have the same type: the whole button comes first and the arrow's area
    // second, and a swap would compile unnoticed.
    void DrawSchedulerNavigationButtonContent(TqaCanvas* canvas, const TRect& r, const TRect& arrowRect,
                                              bool isNextButton, TqaButtonState state) override;
    // Framed only while hot or pressed.
    void DrawSchedulerNavigatorButton(TqaCanvas* canvas, const TRect& r, TqaButtonState state) override;
    // The Flat painter's, both end lines in the scheduler's border colour.
    void DrawSchedulerSplitterBorder(TqaCanvas* canvas, const TRect& r, const TqaViewParams& viewParams,
                                     bool isHorizontal) override;
    void DrawNavigatorButton(TqaCanvas* canvas, const TRect& r, TqaButtonState state,
                             TColor backgroundColor) override;
    void DrawNavigatorBorder(TqaCanvas* canvas, const TRect& r, bool selected) override;
    bool NavigatorBorderOverlap() override;
    int32_t NavigatorBorderSize() override;
    // The shadow colour lightened by a third of the way to white.
    void DrawPrintPreviewBackground(TqaCanvas* canvas, const TRect& r) override;
    void DrawDropDownListBoxBackground(TqaCanvas* canvas, const TRect& r, bool hasBorders) override;
    void DrawDropDownListBoxGutterBackground(TqaCanvas* canvas, const TRect& r) override;
    // The gutter rectangle is passed separately so that the selection can be placed relative to
    // it; the separator below takes the same pair in the same order.
    void DrawDropDownListBoxSelection(TqaCanvas* canvas, const TRect& r, const TRect& gutterRect) override;
    // One line from just right of the gutter to the right edge.
    void DrawDropDownListBoxSeparator(TqaCanvas* canvas, const TRect& r, const TRect& gutterRect) override;
    // Has to be chosen together with the fill of DrawDropDownListBoxSelection, since text of a
    // selected item is read against that fill.
    TColor DropDownListBoxItemTextColor(bool selected) override;
    int32_t BreadcrumbEditButtonAreaSeparatorSize() override;
    // The first and last buttons lose a pixel at their outer sides.
    TRect BreadcrumbEditButtonContentOffsets(bool isFirst, bool isLast) override;
    void DrawBreadcrumbEditBorders(TqaCanvas* canvas, const TRect& r, const TqaBorders& borders,
                                   TqeBreadcrumbEditState state) override;
    void DrawBreadcrumbEditButtonAreaSeparator(TqaCanvas* canvas, const TRect& r,
                                               TqeBreadcrumbEditState state) override;
    // Pass the same isFirst and isLast as to BreadcrumbEditButtonContentOffsets, or the content
    // will not line up with the face. A sole button is both first and last and so loses a pixel at
    // both outer sides.
    void DrawBreadcrumbEditButton(TqaCanvas* canvas, const TRect& r, TqeBreadcrumbEditButtonState state,
                                  bool isFirst, bool isLast) override;
    void DrawBreadcrumbEditDropDownButton(TqaCanvas* canvas, const TRect& r, TqeBreadcrumbEditButtonState state,
                                          bool isInEditor) override;
    TSize GetBevelMinimalShapeSize(TqeBevelShape shape) override;
    // One colour: the bevels of this style are single lines.
    void GetBevelShapeColors(TColor& color1, TColor& color2) override;
    int32_t GridBordersOverlapSize() override;
    // Added by this painter (the Office 2003 painter recolours them).
    virtual TColor GetButtonFrameColor(TqaButtonState state);
    // The face of a breadcrumb button, framed on the sides given.
    virtual void DrawBreadcrumbButtonFace(TqaCanvas* canvas, const TRect& r, const TqaBorders& borders,
                                          TqeBreadcrumbEditButtonState state);
    // Declared without override, so this and the next two start new virtual slots: they can be
    // called only through this class or a descendant, not through the base painter type, and the
    // Flat painter has no counterpart.
    virtual TColor TabBorderColor();
    virtual TColor TabDarkBorderColor();
    virtual TColor BorderHighlightColor();
};

// Arrows and thumb as buttons, page areas as checkers; the Flat painter
// shrinks a button by its border before the arrow.
void DrawFlatScrollBarPart(TqaCustomLookAndFeelPainter* painter, TqaCanvas* canvas, bool horizontal, TRect r,
                           TqaScrollBarPart part, TqaButtonState state, bool shrinkButton);
