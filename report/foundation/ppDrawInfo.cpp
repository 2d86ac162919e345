/*
 * Works out where and how large a draw command appears on one graphics context, in that context's
 * pixels. The base constructor converts the command's rectangle from thousandths of a millimetre,
 * applying scale and offset; the derived constructors then finish the layout, so an object is
 * ready once built. All but the line first take the visible border off the rectangle. Text is
 * measured by selecting its font into the context's canvas, so building a text layout changes that
 * canvas's font. Justified word positions are the exception to the layout in advance: GetTextLines
 * computes them for each line when asked. Commands of no special kind become a stretched image of
 * themselves.
 */
#include "report/foundation/ppDrawInfo.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/Conversions.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppGraphicsContext.h"
#include "report/foundation/ppPlainText.h"
#include "report/foundation/ppRotatedText.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

int32_t Round(long double aValue)
{
    return ppRoundToInt32(aValue);
}

int32_t Trunc(long double aValue)
{
    // Only NaN differs from itself. It gives 0 here, and the clamp below keeps large values within
    // what the cast can hold.
    if (!(aValue == aValue))
        return 0;
    return static_cast<int32_t>(std::clamp<long double>(std::trunc(aValue), INT32_MIN, INT32_MAX));
}

long double ToPixels(long double aValue, int32_t aPixelsPerInch)
{
    // The value is in thousandths of a millimetre: 25400 is 25.4 mm or one inch, which gives 600
    // pixels at 600 per inch.
    return aValue / 1000.0L * static_cast<long double>(ppInchesPerMillimetre) * aPixelsPerInch;
}

bool IsScreen(const TppGraphicsContext* aContext)
{
    return dynamic_cast<const TppGraphicsContextScreen*>(aContext) != nullptr;
}

// The command whose picture is being drawn on this thread: drawing it makes
// the generic renderer ask for its picture again, which must end there.
thread_local const TppDrawCommand* gPictureInTheMaking = nullptr;

} // namespace

// ---------------------------------------------------------------------------
// Base

TppDrawInfoBase::TppDrawInfoBase(TppDrawCommand* aDrawCommand, TppGraphicsContext* aGraphicsContext)
    : FDrawCommand(aDrawCommand), FGraphicsContext(aGraphicsContext)
{
    const long double scale = aGraphicsContext->GetScale();
    const TPoint offset = aGraphicsContext->GetOffset();
    const long double left = aDrawCommand->GetLeft();
    const long double top = aDrawCommand->GetTop();
    // Right and bottom are rounded from their own positions, not from a rounded width, so
    // neighbours that share an edge meet on the same pixel. With left and width both 10.4 pixels,
    // the right edge is Round(20.8) = 21, where adding rounded parts would give 20. The offset is
    // added after scaling and so counts in device pixels.
    FDrawRect = {Round(PX(left) * scale) + offset.X, Round(PY(top) * scale) + offset.Y,
                 Round(PX(left + aDrawCommand->GetWidth()) * scale) + offset.X,
                 Round(PY(top + aDrawCommand->GetHeight()) * scale) + offset.Y};
    // Keeps the outer rectangle; LayoutBorder shrinks only the draw rectangle.
    FBorderRect = FDrawRect;
}

long double TppDrawInfoBase::PX(long double aValue) const
{
    return ToPixels(aValue, FGraphicsContext->GetPixelsPerInch().X);
}

long double TppDrawInfoBase::PY(long double aValue) const
{
    return ToPixels(aValue, FGraphicsContext->GetPixelsPerInch().Y);
}

long double TppDrawInfoBase::SD(long double aValue, bool aHorizontal) const
{
    // Converts screen pixels to device pixels. Rounding comes before the scale, so the result can
    // have a fraction that the caller must round or cut: 3 pixels from a 96 to a 600 per inch
    // device are 18.75, rounded to 19, and 9.5 at scale 0.5.
    const TPoint& ppi = FGraphicsContext->GetPixelsPerInch();
    const int32_t device = aHorizontal ? ppi.X : ppi.Y;
    return Round(aValue * device / ppScreenPixelsPerInch()) * static_cast<long double>(FGraphicsContext->GetScale());
}

int32_t TppDrawInfoBase::PagePixels() const
{
    const TCanvas* canvas = FGraphicsContext->GetCanvas();
    // The longer side bounds border, pen and line widths. Line widths also set the number of
    // strokes built, so a damaged weight cannot make that loop run away.
    const int32_t extent =
        canvas ? std::max(canvas->DeviceCaps().HorzRes, canvas->DeviceCaps().VertRes) : 0;
    // A canvas that does not know its size (a recorder) still gets a bound:
    // a sheet of 2 metres at 2400 pixels per inch.
    return std::max(extent > 0 ? extent : 190000, 1);
}

bool TppDrawInfoBase::BorderVisible() const
{
    const TppBorder* border = FDrawCommand->GetBorder();
    return border && border->GetVisible();
}

void TppDrawInfoBase::LayoutBorder()
{
    if (!BorderVisible())
        return;
    // The widths must be known before shrinking, because MoveBorderedSides reads them.
    CalcBorderWidth(*FDrawCommand->GetBorder());
    FDrawRect = ShrinkForBorder();
}

void TppDrawInfoBase::CalcBorderWidth(const TppBorder& aBorder)
{
    const long double scale = FGraphicsContext->GetScale();
    const int32_t limit = PagePixels();
    // At least one pixel, so a thin border stays visible and still takes room: a weight of 100 is
    // 0.1 mm, or 0.38 pixels at 96 per inch, which cuts to 0 and is raised to 1.
    FBorderWidth.X = std::clamp(Trunc(PX(aBorder.GetMMWeight()) * scale), 1, limit);
    FBorderWidth.Y = std::clamp(Trunc(PY(aBorder.GetMMWeight()) * scale), 1, limit);
}

TRect TppDrawInfoBase::ShrinkForBorder() const
{
    return MoveBorderedSides(FBorderRect, -1);
}

TRect TppDrawInfoBase::ExpandForBorder(const TRect& aRect) const
{
    // Undoes the shrink for a rectangle that was found from the inside, such as the bounds of
    // auto-sized text.
    return BorderVisible() ? MoveBorderedSides(aRect, 1) : aRect;
}

TRect TppDrawInfoBase::MoveBorderedSides(const TRect& aRect, int32_t aOutward) const
{
    // The border is read without a null check here, so callers test BorderVisible first. With
    // aOutward 1 the sides move out and with -1 they move in: for a width of 2 and no margin, a
    // left edge at 10 goes to 8 or to 12. Sides without a border stay where they are.
    const TppBorderPositions& sides = FDrawCommand->GetBorder()->GetBorderPositions();
    const int32_t dx = aOutward * (FBorderWidth.X + FBorderMargin);
    const int32_t dy = aOutward * (FBorderWidth.Y + FBorderMargin);
    TRect rect = aRect;
    if (sides.Contains(bpLeft))
        rect.Left -= dx;
    if (sides.Contains(bpRight))
        rect.Right += dx;
    if (sides.Contains(bpTop))
        rect.Top -= dy;
    if (sides.Contains(bpBottom))
        rect.Bottom += dy;
    return rect;
}

// ---------------------------------------------------------------------------
// Line

TppDrawInfoLine::TppDrawInfoLine(TppDrawCommand* aDrawCommand, TppGraphicsContext* aGraphicsContext)
    : TppDrawInfoBase(aDrawCommand, aGraphicsContext), FDrawLine(&dynamic_cast<TppDrawLine&>(*aDrawCommand))
{
    const TppLinePositionType position = FDrawLine->GetLinePosition();
    const bool vertical = position == lpLeft || position == lpRight;
    const TPoint& ppi = aGraphicsContext->GetPixelsPerInch();
    const long double weight = FDrawLine->GetWeight();
    const int32_t limit = PagePixels();
    // The weight is in points, 72 to the inch: 1 point at 600 per inch is 8.33, so 8 pixels. The
    // lower limit of 1 makes sure that at least one stroke is built.
    FLineWidth = std::clamp(
        Round((vertical ? ppi.Y : ppi.X) * weight / 72.0L * static_cast<long double>(aGraphicsContext->GetScale())),
        1, limit);

    // The right and bottom edges of a rectangle lie just outside its pixels, so the line moves in
    // by one: with Right at 100 the first stroke is drawn at 99.
    TRect rect = GetDrawRect();
    if (position == lpRight)
        --rect.Right;
    if (position == lpBottom)
        --rect.Bottom;
    SetDrawRect(rect);

    std::vector<int32_t> strokes = {0};
    if (FDrawLine->GetLineStyle() == lsDouble) {
        // The second line starts two line widths in, which leaves a gap as wide as the line: for a
        // width of 3 the strokes cover 0 to 2 and 6 to 8.
        int32_t second = 2 * FLineWidth;
        // For a pen of width 0 on a device finer than the screen, the distance is two screen
        // pixels instead: 6 device pixels at 300 per inch against a 96 per inch screen.
        if (FDrawLine->GetPen()->GetWidth() == 0 && ppi.X > ppScreenPixelsPerInch())
            second = Trunc(SD(2, true));
        strokes.push_back(std::min(second, limit));
    }
    const auto [L, T, R, B] = rect;
    // A diagonal's strokes step across its run: sideways when it is steep,
    // up or down when it is shallow, where a sideways step would lay the
    // strokes over each other.
    const bool shallow = R - L > B - T;
    FLineCoordinates.reserve(strokes.size() * static_cast<size_t>(FLineWidth));
    for (const int32_t a : strokes) {
        // A thick line is built from strokes one pixel wide, and d is each one's distance from the
        // edge. The four edge positions count it inwards, so the line thickens into the rectangle.
        for (int32_t n = 0; n < FLineWidth; ++n) {
            const int32_t d = a + n;
            switch (position) {
            case lpTop: FLineCoordinates.push_back({{L, T + d}, {R, T + d}}); break;
            case lpBottom: FLineCoordinates.push_back({{L, B - d}, {R, B - d}}); break;
            case lpLeft: FLineCoordinates.push_back({{L + d, T}, {L + d, B}}); break;
            case lpRight: FLineCoordinates.push_back({{R - d, T}, {R - d, B}}); break;
            // This diagonal runs from top left to bottom right, the other from top right to bottom
            // left. Both ends move by the same d, so the strokes stay parallel; a square counts as
            // steep.
            case lpDiagLeft:
                FLineCoordinates.push_back(shallow ? TppLineCoordinatePair{{L, T + d}, {R, B + d}}
                                                   : TppLineCoordinatePair{{L - d, T}, {R - d, B}});
                break;
            case lpDiagRight:
                FLineCoordinates.push_back(shallow ? TppLineCoordinatePair{{R, T - d}, {L, B - d}}
                                                   : TppLineCoordinatePair{{R - d, T}, {L - d, B}});
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Shape

TppDrawInfoShape::TppDrawInfoShape(TppDrawCommand* aDrawCommand, TppGraphicsContext* aGraphicsContext)
    : TppDrawInfoBase(aDrawCommand, aGraphicsContext), FDrawShape(&dynamic_cast<TppDrawShape&>(*aDrawCommand))
{
    LayoutBorder();
    // The pen width is in screen pixels: 1 becomes 6 on a 600 per inch device with a 96 per inch
    // screen. A width of 0 still gives one pixel.
    FPenWidth = std::clamp(Trunc(SD(FDrawShape->GetPen()->GetWidth(), true)), 1, PagePixels());
    if (FDrawShape->GetShapeType() == stRoundRect) {
        const long double scale = aGraphicsContext->GetScale();
        FCornerRound = {Round(PX(FDrawShape->GetXCornerRound()) * scale),
                        Round(PY(FDrawShape->GetYCornerRound()) * scale)};
    }
}

TBrush* TppDrawInfoShape::GetBrush() const
{
    return FDrawShape->GetBrush();
}

// ---------------------------------------------------------------------------
// Image

TppDrawInfoImage::TppDrawInfoImage(TppDrawCommand* aDrawCommand, TppGraphicsContext* aGraphicsContext)
    : TppDrawInfoBase(aDrawCommand, aGraphicsContext), FDrawImage(&dynamic_cast<TppDrawImage&>(*aDrawCommand))
{
    LayoutBorder();
    // An image that is not stretched can be larger than the area inside the border, so that area
    // is kept as the clip rectangle.
    FClipRect = GetDrawRect();
    const TGraphic* graphic = FDrawImage->GetPicture() ? FDrawImage->GetPicture()->GetGraphic() : nullptr;
    // The graphic's pixels count as screen pixels, which keeps its apparent size: 96 pixels from a
    // 96 per inch screen fill 600 on a 600 per inch device. Without a graphic the size is 0.
    int32_t w = graphic ? Trunc(SD(graphic->GetWidth(), true)) : 0;
    int32_t h = graphic ? Trunc(SD(graphic->GetHeight(), false)) : 0;
    const int32_t drawWidth = GetDrawWidth();
    const int32_t drawHeight = GetDrawHeight();
    if (FDrawImage->GetStretch()) {
        if (FDrawImage->GetMaintainAspectRatio()) {
            // The smaller ratio lets the whole image fit: a 400 by 400 image in an area of 200 by
            // 100 has ratios 0.5 and 0.25, and becomes 100 by 100. An empty image gets factor 0,
            // which avoids dividing by zero.
            const long double factor =
                w == 0 || h == 0
                    ? 0
                    : std::min(static_cast<long double>(drawWidth) / w, static_cast<long double>(drawHeight) / h);
            w = Trunc(w * factor);
            h = Trunc(h * factor);
        } else {
            w = drawWidth;
            h = drawHeight;
        }
    }
    int32_t x = GetDrawRect().Left;
    // The offset is negative for an image wider than the area: 140 in 100 starts 20 to the left
    // and sticks out equally on both sides.
    if (FDrawImage->GetAlignHorizontal() == ahCenter)
        x += (drawWidth - w) / 2;
    else if (FDrawImage->GetAlignHorizontal() == ahRight)
        x += drawWidth - w;
    int32_t y = GetDrawRect().Top;
    if (FDrawImage->GetAlignVertical() == avCenter)
        y += (drawHeight - h) / 2;
    else if (FDrawImage->GetAlignVertical() == avBottom)
        y += drawHeight - h;
    FImageRect = {x, y, x + w, y + h};
}

// ---------------------------------------------------------------------------
// Text

TppTextAlignInfo::TppTextAlignInfo() : FWordList(std::make_unique<TStringList>()) {}

TppTextAlignInfo::~TppTextAlignInfo() = default;

void TppTextAlignInfo::SetWordList(TStringList* aValue)
{
    // The strings are taken over one by one, because GetTextLines passes a list that ends with its
    // call. A null list just leaves this one empty.
    FWordList->Clear();
    for (int i = 0; aValue && i < aValue->GetCount(); ++i)
        FWordList->Add(aValue->GetStrings(i));
}

TppDrawInfoText::TppDrawInfoText(TppDrawCommand* aDrawCommand, TppGraphicsContext* aGraphicsContext)
    : TppDrawInfoBase(aDrawCommand, aGraphicsContext), FDrawText(&dynamic_cast<TppDrawText&>(*aDrawCommand)),
      FTextLines(std::make_unique<TStrings>())
{
    // The order matters: the layouts fit text into the rectangle inside the border and measure it
    // with the device font.
    LayoutBorder();
    CreateDeviceFont();
    // An angle takes precedence over wrapped lines. MultiLineLayout runs only with at least one
    // line, which FitLines relies on when it divides by the line count.
    if (FDrawText->GetAngle() != 0)
        RotatedLayout();
    else if (FDrawText->GetWrappedText()->GetCount() > 0)
        MultiLineLayout();
    else
        SingleLineLayout();
}

TppDrawInfoText::~TppDrawInfoText() = default;

int32_t TppDrawInfoText::GetTabStopCount() const
{
    return FDrawText->GetTabStopPositions()->GetCount();
}

int32_t TppDrawInfoText::GetTextLinesCount() const
{
    return FTextLines->GetCount();
}

TppTextAlignInfo* TppDrawInfoText::GetTextAlignObjects(int32_t aObjectIndex) const
{
    // Null comes back for an index out of range, and also for a line that GetTextLines has not
    // justified yet or has left unjustified.
    if (aObjectIndex < 0 || static_cast<size_t>(aObjectIndex) >= FAlignInfos.size())
        return nullptr;
    return FAlignInfos[static_cast<size_t>(aObjectIndex)].get();
}

void TppDrawInfoText::CreateDeviceFont()
{
    FFont = std::make_unique<TFont>();
    // Works on a font of its own, since the layout may shrink it and the command's font has to
    // stay as it is.
    FFont->Assign(FDrawText->GetFont());
    const int32_t deviceResolution = GetGraphicsContext()->GetPixelsPerInch().Y;
    if (FFont->GetPixelsPerInch() == deviceResolution) {
        FFont->SetName(TppDeviceSubstitutions::SubstituteFont(FFont->GetName()));
    } else {
        const int32_t size = FFont->GetSize();
        FFont->SetPixelsPerInch(deviceResolution);
        FFont->SetSize(size);
    }
    // Scaling can cut the height to nothing: -16 at scale 0.04 is -0.64, so 0. Windows reads a
    // height of 0 as its default size, hence -1 instead.
    int32_t height = Trunc(FFont->GetHeight() * static_cast<long double>(GetGraphicsContext()->GetScale()));
    if (height == 0)
        height = -1;
    FFont->SetHeight(height);
}

void TppDrawInfoText::ShrinkFont()
{
    // The height may have either sign, and both move one unit towards zero: -16 becomes -15, and
    // 16 becomes 15.
    const int32_t height = FFont->GetHeight();
    FFont->SetHeight(height < 0 ? height + 1 : height - 1);
}

void TppDrawInfoText::Remeasure()
{
    // FFontMetrics changes only here, so a layout that has altered the font must call this before
    // it relies on the metrics again.
    TCanvas& canvas = *GetGraphicsContext()->GetCanvas();
    canvas.SetFont(FFont.get());
    FFontMetrics = canvas.GetTextMetrics();
}

int32_t TppDrawInfoText::LineWidth(const QString& aLine)
{
    // Selects the font but leaves FFontMetrics alone. The end-of-paragraph mark is taken out, so
    // it adds nothing to the width.
    TCanvas& canvas = *GetGraphicsContext()->GetCanvas();
    canvas.SetFont(FFont.get());
    return TppPlainText::GetTabbedTextWidth(canvas, TppPlainText::StringStrip(aLine, TppTextMarkups::EOP()),
                                            FTabStopCount, FTabStops);
}

void TppDrawInfoText::MultiLineLayout()
{
    FTextRect = GetDrawRect();
    TStrings* tabs = FDrawText->GetTabStopPositions();
    const long double scale = GetGraphicsContext()->GetScale();
    FTabStopCount = 0;
    // A tab position that cannot be read is skipped without leaving a gap, so later ones move up;
    // those beyond ppMaxTabStops are ignored.
    for (int i = 0; i < tabs->GetCount() && FTabStopCount < ppMaxTabStops; ++i) {
        int32_t value = 0;
        if (ppTryStrToThousandths(tabs->GetStrings(i), value))
            FTabStops[static_cast<size_t>(FTabStopCount++)] = Trunc(PX(value) * scale);
    }
    Remeasure();
    // A memo brings its own leading, while other text takes the font's external leading, which is
    // why the metrics had to be read first.
    FLeading = FDrawText->GetIsMemo() ? Trunc(PY(FDrawText->GetLeading())) : FFontMetrics.tmExternalLeading;
    const bool justified = FDrawText->GetTextAlignment() == taFullJustified;
    TStrings* wrapped = FDrawText->GetWrappedText();
    for (int i = 0; i < wrapped->GetCount(); ++i) {
        const QString line = wrapped->GetStrings(i);
        // Justified lines keep their end-of-paragraph mark, because GetTextLines recognises a
        // paragraph's last line by it.
        FTextLines->Add(justified ? line : TppPlainText::StringStrip(line, TppTextMarkups::EOP()));
    }
    FAlignInfos.resize(static_cast<size_t>(FTextLines->GetCount()));
    // Fitting comes before placing, as it can change both the font and the leading that the line
    // rectangles depend on.
    FitLines();
    PlaceLines();
}

void TppDrawInfoText::FitLines()
{
    const int32_t drawWidth = GetDrawWidth();
    for (int i = 0; i < FTextLines->GetCount(); ++i) {
        // Each line that is too wide takes one unit off the font, and the lines after it are
        // measured with the smaller font. The shrinking ends once the height is down to 1.
        if (LineWidth(FTextLines->GetStrings(i)) > drawWidth && std::abs(FFont->GetHeight()) >= 2) {
            ShrinkFont();
            if (std::abs(FFont->GetHeight()) < 2)
                break;
        }
    }
    Remeasure();
    const int32_t lines = FTextLines->GetCount();
    const int32_t drawHeight = GetDrawHeight();
    const int32_t perLine = Round(static_cast<long double>(drawHeight) / lines);
    // A line height within a tenth of an even share is adjusted so the lines fill the area: for 10
    // lines in 200 pixels the share is 20, and a line height of 19 is off by about 5 percent, so
    // the leading makes up the difference.
    if (GetLineHeight() != 0 &&
        std::fabs(static_cast<double>(perLine - GetLineHeight()) / GetLineHeight()) <= 0.1)
        FLeading = perLine - FFontMetrics.tmHeight;
    // Leading goes first, down to -2; then the font shrinks a unit at a
    // time. Taking the leading down in one step gives what stepping by one
    // gives, without a loop as long as a damaged leading is large.
    while (drawHeight / lines < GetLineHeight()) {
        if (std::abs(FFont->GetHeight()) <= 1)
            break;
        // Leading of -2 or less is used up, so the font has to give way, and the metrics are read
        // again for the loop's test.
        if (FLeading < -1) {
            ShrinkFont();
            Remeasure();
            // With the height at -1 the check at the top of the loop ends it, if the loop's own
            // test has not done so already.
            if (GetLineHeight() < 1)
                FFont->SetHeight(-1);
        } else {
            // Takes the leading that would fit exactly, but not below -2. For a share of 15 and a
            // font 18 high, max(-3, -2) gives -2, and the next pass starts shrinking the font.
            FLeading = std::max(drawHeight / lines - FFontMetrics.tmHeight, -2);
        }
    }
}

void TppDrawInfoText::PlaceLines()
{
    const TRect& draw = GetDrawRect();
    const int32_t lines = FTextLines->GetCount();
    const int32_t lineHeight = GetLineHeight();
    // The lines are aligned vertically as one block. A block taller than the area starts above it
    // when centred or set at the bottom.
    int32_t start = draw.Top;
    if (FDrawText->GetVerticalAlignment() == avCenter)
        start = draw.Top + (GetDrawHeight() - lines * lineHeight) / 2;
    else if (FDrawText->GetVerticalAlignment() == avBottom)
        start = draw.Bottom - lines * lineHeight;
    FTextRects.clear();
    int32_t offset = 0;
    for (int i = 0; i < lines; ++i) {
        const int32_t top = start + offset;
        // The width is capped at the area's, so an overlong right-aligned line starts at the left
        // edge and not before it.
        const int32_t width = std::min(LineWidth(FTextLines->GetStrings(i)), GetDrawWidth());
        int32_t left = draw.Left;
        if (FDrawText->GetTextAlignment() == taRightJustified)
            left += GetDrawWidth() - width;
        else if (FDrawText->GetTextAlignment() == taCentered)
            left += Round((GetDrawWidth() - width) / 2.0L - 0.5L);
        // The right edge is that of the area, not the end of the text: GetTextLines justifies up
        // to it.
        FTextRects.push_back({left, top, draw.Right, top + lineHeight});
        offset += lineHeight;
    }
}

QString TppDrawInfoText::GetTextLines(int32_t aLineIndex)
{
    const QString line = FTextLines->GetStrings(aLineIndex);
    const QString text = TppPlainText::StringStrip(line, TppTextMarkups::EOP());
    if (FDrawText->GetTextAlignment() != taFullJustified)
        return text;
    auto& info = FAlignInfos[static_cast<size_t>(aLineIndex)];
    // Dropped first, so that a line which ends up unjustified does not keep word positions from an
    // earlier call.
    info.reset();
    // The mark shows that this is the last line of a paragraph, which stays unjustified unless the
    // command forces it.
    if (line.contains(TppTextMarkups::EOP()) && !FDrawText->GetForceJustifyLastLine())
        return text;
    const TppRect& lineRect = FTextRects[static_cast<size_t>(aLineIndex)];
    TCanvas& canvas = *GetGraphicsContext()->GetCanvas();
    // The canvas may hold another font by now, and the words must be measured with this one.
    canvas.SetFont(FFont.get());
    info = std::make_unique<TppTextAlignInfo>();
    TStringList words;
    TppPlainText::JustifyText(canvas, line, {lineRect.Left, lineRect.Top, lineRect.Right, lineRect.Bottom}, words,
                              info->RectArray());
    info->SetWordList(&words);
    TppRectArray& rects = info->RectArray();
    // Puts the last word exactly on the right margin while keeping its width: with the margin at
    // 200, a word from 180 to 198 moves to 182 to 200.
    if (!rects.empty() && rects.back().Right != lineRect.Right) {
        const int32_t width = rects.back().Right - rects.back().Left;
        rects.back().Right = lineRect.Right;
        rects.back().Left = lineRect.Right - width;
    }
    return text;
}

void TppDrawInfoText::SingleLineLayout()
{
    FTextRect = GetDrawRect();
    Remeasure();
    TCanvas& canvas = *GetGraphicsContext()->GetCanvas();
    const TSize extent = canvas.TextExtent(FDrawText->GetText());
    const TRect& draw = GetDrawRect();
    const bool autoSize = FDrawText->GetAutoSize();
    const TppTextAlignment alignment = FDrawText->GetTextAlignment();
    // Auto-sized text gets a rectangle of its measured size, anchored at the side it is aligned
    // to. Full justification matches no case here and keeps the draw rectangle.
    if (autoSize) {
        if (alignment == taLeftJustified) {
            FTextRect = {draw.Left, draw.Top, draw.Left + extent.cx, draw.Top + extent.cy};
        } else if (alignment == taRightJustified) {
            FTextRect = {draw.Right - extent.cx, draw.Top, draw.Right, draw.Top + extent.cy};
        } else if (alignment == taCentered) {
            const int32_t left = Round((GetDrawWidth() - extent.cx) / 2.0L) + draw.Left;
            FTextRect = {left, draw.Top, left + extent.cx, draw.Top + extent.cy};
        }
    } else if (extent.cx > GetDrawWidth() && std::abs(FFont->GetHeight()) > 1) {
        // One step smaller, once: the line keeps the height it was measured
        // with, so its vertical place does not move with the shrink.
        ShrinkFont();
    }
    // The horizontal position is the anchor that belongs to the alignment flag: right end, middle
    // or left end of the text. It therefore holds without knowing the text's width, also after the
    // shrink above.
    if (alignment == taRightJustified) {
        FTextAlign = TA_RIGHT;
        FStartingHPos = draw.Right;
    } else if (alignment == taCentered) {
        FTextAlign = TA_CENTER;
        FStartingHPos = draw.Left + GetDrawWidth() / 2;
    } else {
        FTextAlign = TA_LEFT;
        FStartingHPos = draw.Left;
    }
    FStartingVPos = draw.Top;
    if (!autoSize) {
        if (FDrawText->GetVerticalAlignment() == avCenter)
            FStartingVPos = draw.Top + (GetDrawHeight() - GetLineHeight()) / 2;
        else if (FDrawText->GetVerticalAlignment() == avBottom)
            FStartingVPos = draw.Bottom - GetLineHeight();
    } else {
        // Comes last, because the positions above are taken from the draw rectangle that this call
        // replaces.
        FitToTextRect();
    }
}

void TppDrawInfoText::FitToTextRect()
{
    // The text rectangle becomes the draw rectangle, and the border is laid around it again on the
    // sides that have one.
    SetDrawRect(FTextRect);
    SetBorderRect(ExpandForBorder(FTextRect));
}

void TppDrawInfoText::RotatedLayout()
{
    FTextRect = GetDrawRect();
    TCanvas* canvas = GetGraphicsContext()->GetCanvas();
    const TppDrawText& text = *FDrawText;
    const long double scale = GetGraphicsContext()->GetScale();
    TPoint origin;
    // Auto-sized text carries its rotated origin with the command; otherwise it is calculated from
    // the command's own size. Either way it is relative to the command's corner, so it is
    // converted to pixels and moved by the rectangle's left and top.
    if (text.GetAutoSize())
        origin = {text.GetRotatedOrigin().x(), text.GetRotatedOrigin().y()};
    else
        origin = TppRotatedText::CalcRotatedOrigin(canvas, text.GetText(), *text.GetFont(), text.GetWidth(),
                                                   text.GetHeight(), text.GetAngle(), false, text.GetAlignment(),
                                                   text.GetBorder());
    FRotatedOrigin = {Trunc(PX(origin.X) * scale) + FTextRect.Left, Trunc(PY(origin.Y) * scale) + FTextRect.Top};
    if (!text.GetAutoSize())
        return;
    const TRect bounds =
        TppRotatedText::CalcRotatedTextBounds(canvas, text.GetText(), *text.GetFont(), 0, 0, text.GetWidth(),
                                              text.GetHeight(), text.GetAngle(), true, text.GetAlignment(),
                                              text.GetBorder());
    const int32_t width = Round(Trunc(PX(bounds.Right)) * scale);
    const int32_t height = Round(Trunc(PY(bounds.Bottom)) * scale);
    // Corrects the place only when the measured bounds differ from the draw rectangle by at least
    // a pixel.
    if (width != GetDrawWidth() || height != GetDrawHeight()) {
        const int32_t widthChange = width - GetDrawWidth();
        const int32_t heightChange = height - GetDrawHeight();
        FTextRect = TppRotatedText::AdjustAutoRect(text, FTextRect.Left, FTextRect.Top, width, height,
                                                   GetDrawWidth(), GetDrawHeight());
        // Left-aligned text keeps its origin; for the other alignments the origin is adjusted by
        // the change in size.
        if (text.GetAlignment() != taLeftJustify)
            FRotatedOrigin = TppRotatedText::AdjustRotatedText(FRotatedOrigin, text, widthChange, heightChange);
    }
    FitToTextRect();
}

// ---------------------------------------------------------------------------
// Generic

TppDrawInfoGeneric::TppDrawInfoGeneric(TppDrawCommand* aDrawCommand, TppGraphicsContext* aGraphicsContext)
    : TppDrawInfoBase(aDrawCommand, aGraphicsContext)
{
    LayoutBorder();
    BuildDrawImage();
}

TppDrawInfoGeneric::~TppDrawInfoGeneric() = default;

void TppDrawInfoGeneric::BuildDrawImage()
{
    TppDrawCommand* command = GetDrawCommand();
    FDrawImage = std::make_unique<TppDrawImage>(nullptr);
    // A metafile is preferred, and the command is drawn into a bitmap only when the picture ends
    // up without one.
    if (const std::unique_ptr<TMetafile> metafile = command->AsMetaFile())
        FDrawImage->GetPicture()->SetGraphic(metafile.get());
    const bool hasMetafile = dynamic_cast<TMetafile*>(FDrawImage->GetPicture()->GetGraphic()) != nullptr;
    // Drawing the command to a bitmap can build another generic layout for the same command. That
    // inner one finds itself marked here and leaves its picture empty, which ends the recursion; a
    // different command inside may still make its own picture.
    if (!hasMetafile && gPictureInTheMaking != command) {
        const TppDrawCommand* outer = gPictureInTheMaking;
        gPictureInTheMaking = command;
        // Puts the outer command back even when drawing throws, so that the mark does not outlive
        // this call.
        struct TRestore {
            const TppDrawCommand* Outer;
            ~TRestore() { gPictureInTheMaking = Outer; }
        } restore{outer};
        const std::unique_ptr<TBitmap> bitmap = TppFileDeviceUtils::DrawCommandToBitmap(command, 100, clWhite);
        FDrawImage->GetPicture()->SetGraphic(bitmap.get());
    }
    FDrawImage->SetWidth(command->GetWidth());
    FDrawImage->SetHeight(command->GetHeight());
    FDrawImage->SetTop(command->GetTop());
    FDrawImage->SetLeft(command->GetLeft());
    FDrawImage->SetBorder(command->GetBorder());
    // The image takes the command's bounds and is stretched to them, so the pixel size of the
    // bitmap need not match the device.
    FDrawImage->SetStretch(true);
    // Direct drawing is for the screen and for metafiles; a bitmap on any other context goes
    // without it.
    FDrawImage->SetDirectDraw(IsScreen(GetGraphicsContext()) || hasMetafile);
}

VELMIRA_CLASS_INFO(TppDrawInfoBase, table) {}
VELMIRA_CLASS_INFO(TppDrawInfoLine, table) {}
VELMIRA_CLASS_INFO(TppDrawInfoShape, table) {}
VELMIRA_CLASS_INFO(TppDrawInfoImage, table) {}
VELMIRA_CLASS_INFO(TppTextAlignInfo, table) {}
VELMIRA_CLASS_INFO(TppDrawInfoText, table) {}
VELMIRA_CLASS_INFO(TppDrawInfoGeneric, table) {}
