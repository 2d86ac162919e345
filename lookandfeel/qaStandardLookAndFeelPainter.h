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
    void DrawFilterDropDownButton(TqaCanvas* canvas, const TRect& r, TqaButtonState state,
                                  bool isFilterActive) override;
    void DrawTabBorder(TqaCanvas* canvas, const TRect& r, TqaBorder border, const TqaBorders& borders,
                       bool vertical) override;
    void DrawTabsRoot(TqaCanvas* canvas, const TRect& r, const TqaBorders& borders, bool vertical) override;
    int32_t TabBorderSize(bool vertical = false) override;
    void DrawHeaderBorder(TqaCanvas* canvas, const TRect& r, const TqaNeighbors& neighbors,
                          const TqaBorders& borders) override;
    void DrawHeaderControlSectionBorder(TqaCanvas* canvas, const TRect& r, const TqaBorders& borders,
                                        TqaButtonState state) override;
    void DrawSortingMark(TqaCanvas* canvas, const TRect& r, bool ascendingSorting) override;
    void DrawSummarySortingMark(TqaCanvas* canvas, const TRect& r, bool ascendingSorting) override;
    int32_t HeaderBorderSize() override;
    int32_t HeaderControlSectionBorderSize(TqaButtonState state) override;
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
    void DrawTrackBarThumbBorderUpDown(TqaCanvas* canvas, const std::vector<TPoint>& lightPolyLine,
                                       const std::vector<TPoint>& shadowPolyLine,
                                       const std::vector<TPoint>& darkPolyLine) override;
    void DrawTrackBarThumbBorderBoth(TqaCanvas* canvas, const TRect& r) override;
    // A black frame on the sides no neighbour draws, the header inside it.
    void DrawMonthHeader(TqaCanvas* canvas, const TRect& bounds, const QString& text, const TqaNeighbors& neighbors,
                         const TqaViewParams& viewParams, const TqaArrowDirections& arrows, int32_t sideWidth,
                         const TqaDrawBackgroundEvent& onDrawBackground = nullptr) override;
    void DrawSchedulerSplitterBorder(TqaCanvas* canvas, const TRect& r, const TqaViewParams& viewParams,
                                     bool isHorizontal) override;
    // Raised when focused or hot, sunken when pressed, nothing at rest.
    void DrawBreadcrumbEditButton(TqaCanvas* canvas, const TRect& r, TqeBreadcrumbEditButtonState state,
                                  bool isFirst, bool isLast) override;

protected:
    // Highlight over dark shadow, inside it light over shadow.
    static void DrawRaisedBorder(TqaCanvas* canvas, const TRect& r);
    static void DrawScrollButtonBorder(TqaCanvas* canvas, const TRect& r, bool pressedArrow);
};

// The strip of a rectangle's side, size pixels across.
TRect TabSideStrip(const TRect& r, TqaBorder border, int32_t size);
// The classic tab side strips (the Standard and Flat painters share them).
void DrawClassicTabBorder(TqaCanvas* canvas, const TRect& r, TqaBorder border, const TqaBorders& borders,
                          bool vertical, int32_t size);
// The classic filter drop-down button: a 3-D edge, the face, the arrow.
void DrawClassicFilterDropDownButton(TqaCustomLookAndFeelPainter* painter, TqaCanvas* canvas, const TRect& r,
                                     TqaButtonState state, bool isFilterActive);

// The classic header edge; the pixels next to a neighbour blend into it
// (the Standard and Flat painters share it).
void DrawClassicHeaderBorder(TqaCanvas* canvas, const TRect& r, const TqaNeighbors& neighbors);

// Pairs of lines across both ends of a scheduler splitter, each pair
// further in (and one pixel longer at both ends), then the inside from the
// view parameters.
void DrawClassicSchedulerSplitterBorder(TqaCanvas* canvas, TRect r, const TqaViewParams& viewParams,
                                        bool isHorizontal, const std::vector<std::pair<TColor, TColor>>& lines);

// The scroll-bar page areas of the classic painters: the checker bitmap,
// the dark one when pressed.
void DrawScrollBarPageArea(TqaCanvas* canvas, const TRect& r, TqaButtonState state);
