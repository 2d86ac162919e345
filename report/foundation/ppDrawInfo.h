#pragma once
// Laying a draw command out for a graphics context before a renderer paints
// it: the command's rectangle in device pixels at the context's resolution,
// zoom and offset, room for the border, and what each kind needs: pen widths
// and line strokes for lines, corners for rounded rectangles, image and clip
// rectangles for pictures, and for texts the device font, the line
// rectangles, alignment, justification and the origin of rotated text.
//
// Sizes that come from the page (border weights, line weights, pen widths)
// are held within the page's pixels, so a damaged weight cannot make a
// renderer draw without end.

#include "platform/core/Classes.h"
#include "platform/graphics/FontEngine.h"
#include "platform/graphics/Region.h"
#include "report/foundation/ppTypes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TBrush;
class TFont;
class TStringList;
class TStrings;
class TppBorder;
class TppDrawCommand;
class TppDrawImage;
class TppDrawLine;
class TppDrawShape;
class TppDrawText;
class TppGraphicsContext;

class TppDrawInfoBase : public TObject {
    VELMIRA_CLASS(TppDrawInfoBase, TObject)

public:
    TppDrawInfoBase(TppDrawCommand* aDrawCommand, TppGraphicsContext* aGraphicsContext);

    int32_t GetBorderMargin() const { return FBorderMargin; }
    const TRect& GetBorderRect() const { return FBorderRect; }
    void SetBorderRect(const TRect& aValue) { FBorderRect = aValue; }
    const TPoint& GetBorderWidth() const { return FBorderWidth; }
    TppDrawCommand* GetDrawCommand() const { return FDrawCommand; }
    const TRect& GetDrawRect() const { return FDrawRect; }
    void SetDrawRect(const TRect& aValue) { FDrawRect = aValue; }
    int32_t GetDrawHeight() const { return FDrawRect.Bottom - FDrawRect.Top; }
    int32_t GetDrawWidth() const { return FDrawRect.Right - FDrawRect.Left; }
    TppGraphicsContext* GetGraphicsContext() const { return FGraphicsContext; }

    // The rectangle grown outward on the bordered sides (unchanged without
    // a visible border).
    TRect ExpandForBorder(const TRect& aRect) const;
    TRect ShrinkForBorder() const;

protected:
    // Reserves the border's room; line infos draw no border.
    void LayoutBorder();
    void CalcBorderWidth(const TppBorder& aBorder);
    // Thousandths of a millimetre to device pixels along one axis, unscaled.
    long double PX(long double aValue) const;
    long double PY(long double aValue) const;
    // Screen pixels to device pixels, zoomed.
    long double SD(long double aValue, bool aHorizontal) const;
    // The largest stroke count or width that still lies on the page.
    int32_t PagePixels() const;
    bool BorderVisible() const;

private:
    // The bordered sides moved outward (1) or inward (-1) by the border.
    TRect MoveBorderedSides(const TRect& aRect, int32_t aOutward) const;

    int32_t FBorderMargin = 0;
    TRect FBorderRect;
    TPoint FBorderWidth;
    TppDrawCommand* FDrawCommand;
    TRect FDrawRect;
    TppGraphicsContext* FGraphicsContext;
};

struct TppLineCoordinatePair {
    TPoint Origin;
    TPoint Destination;
    friend bool operator==(const TppLineCoordinatePair&, const TppLineCoordinatePair&) = default;
};
using TppLineCoordinates = std::vector<TppLineCoordinatePair>;

class TppDrawInfoLine : public TppDrawInfoBase {
    VELMIRA_CLASS(TppDrawInfoLine, TppDrawInfoBase)

public:
    TppDrawInfoLine(TppDrawCommand* aDrawCommand, TppGraphicsContext* aGraphicsContext);

    TppDrawLine* GetDrawLine() const { return FDrawLine; }
    const TppLineCoordinates& GetLineCoordinates() const { return FLineCoordinates; }
    int32_t GetLineWidth() const { return FLineWidth; }

private:
    TppDrawLine* FDrawLine;
    TppLineCoordinates FLineCoordinates;
    int32_t FLineWidth = 0;
};

class TppDrawInfoShape : public TppDrawInfoBase {
    VELMIRA_CLASS(TppDrawInfoShape, TppDrawInfoBase)

public:
    TppDrawInfoShape(TppDrawCommand* aDrawCommand, TppGraphicsContext* aGraphicsContext);

    TBrush* GetBrush() const;
    const TPoint& GetCornerRound() const { return FCornerRound; }
    TppDrawShape* GetDrawShape() const { return FDrawShape; }
    int32_t GetPenWidth() const { return FPenWidth; }

private:
    TPoint FCornerRound;
    TppDrawShape* FDrawShape;
    int32_t FPenWidth = 0;
};

class TppDrawInfoImage : public TppDrawInfoBase {
    VELMIRA_CLASS(TppDrawInfoImage, TppDrawInfoBase)

public:
    TppDrawInfoImage(TppDrawCommand* aDrawCommand, TppGraphicsContext* aGraphicsContext);

    const TRect& GetClipRect() const { return FClipRect; }
    TppDrawImage* GetDrawImage() const { return FDrawImage; }
    const TRect& GetImageRect() const { return FImageRect; }

private:
    TRect FClipRect;
    TppDrawImage* FDrawImage;
    TRect FImageRect;
};

// The words of one fully justified line and where each goes.
class TppTextAlignInfo : public TObject {
    VELMIRA_CLASS(TppTextAlignInfo, TObject)

public:
    TppTextAlignInfo();
    ~TppTextAlignInfo() override;

    TStringList* GetWordList() const { return FWordList.get(); }
    void SetWordList(TStringList* aValue);
    TppRectArray& RectArray() { return FRectArray; }
    const TppRectArray& GetRectArray() const { return FRectArray; }

private:
    std::unique_ptr<TStringList> FWordList;
    TppRectArray FRectArray;
};

class TppDrawInfoText : public TppDrawInfoBase {
    VELMIRA_CLASS(TppDrawInfoText, TppDrawInfoBase)

public:
    TppDrawInfoText(TppDrawCommand* aDrawCommand, TppGraphicsContext* aGraphicsContext);
    ~TppDrawInfoText() override;

    TppDrawText* GetDrawText() const { return FDrawText; }
    TFont* GetFont() const { return FFont.get(); }
    int32_t GetLeading() const { return FLeading; }
    const TPoint& GetRotatedOrigin() const { return FRotatedOrigin; }
    const TppTabStopPos& GetTabStops() const { return FTabStops; }
    int32_t GetTabStopCount() const;
    const TRect& GetTextRect() const { return FTextRect; }
    const TTextMetric& GetFontMetrics() const { return FFontMetrics; }
    const TppRectArray& GetTextRects() const { return FTextRects; }
    uint32_t GetTextAlign() const { return FTextAlign; }
    int32_t GetStartingHPos() const { return FStartingHPos; }
    int32_t GetStartingVPos() const { return FStartingVPos; }
    int32_t GetLineHeight() const { return FFontMetrics.tmHeight + FLeading; }
    int32_t GetTextLinesCount() const;
    // The line's text without the paragraph marker; in fully justified text
    // its words are laid out first (GetTextAlignObjects).
    QString GetTextLines(int32_t aLineIndex);
    // The justified words of a line, or none.
    TppTextAlignInfo* GetTextAlignObjects(int32_t aObjectIndex) const;

private:
    void CreateDeviceFont();
    void ShrinkFont();
    void Remeasure();
    int32_t LineWidth(const QString& aLine);
    void MultiLineLayout();
    void FitLines();
    void PlaceLines();
    void SingleLineLayout();
    void RotatedLayout();
    void FitToTextRect();

    TppDrawText* FDrawText;
    std::unique_ptr<TFont> FFont;
    int32_t FLeading = 0;
    TPoint FRotatedOrigin;
    std::unique_ptr<TStrings> FTextLines;
    std::vector<std::unique_ptr<TppTextAlignInfo>> FAlignInfos;
    TppTabStopPos FTabStops{};
    int32_t FTabStopCount = 0;
    TRect FTextRect;
    TTextMetric FFontMetrics;
    TppRectArray FTextRects;
    uint32_t FTextAlign = 0;
    int32_t FStartingHPos = 0;
    int32_t FStartingVPos = 0;
};

// Any other command, drawn as the picture it makes of itself.
class TppDrawInfoGeneric : public TppDrawInfoBase {
    VELMIRA_CLASS(TppDrawInfoGeneric, TppDrawInfoBase)

public:
    TppDrawInfoGeneric(TppDrawCommand* aDrawCommand, TppGraphicsContext* aGraphicsContext);
    ~TppDrawInfoGeneric() override;

    TppDrawImage* GetDrawImage() const { return FDrawImage.get(); }

private:
    void BuildDrawImage();

    std::unique_ptr<TppDrawImage> FDrawImage;
};
