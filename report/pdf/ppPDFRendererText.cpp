/*
 * Turns text draw commands into PDF page operators, either as one line or as a stack of wrapped
 * lines. TppPDFRendererText picks one of its two kept workers and passes the command on. The
 * worker first runs the base RenderToPDF, which prepares the measuring font, saves the graphics
 * state and paints the background; it then writes its text and ends with FinishText. The base call
 * has to come first because widths and metrics read the font made there, and FinishText has to
 * follow even for empty text to restore the state. Baselines count in points up from the page's
 * lower edge, command geometry in microns down from the top.
 */
#include "report/pdf/ppPDFRendererText.h"

#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPlainText.h"
#include "report/foundation/ppRotatedText.h"
#include "report/foundation/ppUtils.h"

#include <cmath>
#include <numbers>

namespace {

// One pixel at this resolution is 72 / 600 = 0.12 point, which bounds how coarse font metrics in
// whole pixels can be.
constexpr int32_t ppMeasureResolution = 600;
// Average characters between default tab stops.
constexpr int32_t ppDefaultTabCharacters = 8;

// The result is in thousandths of a millimetre, 25400 to the inch, so 36 points give 12700.
double PointsToMicrons(double aPoints)
{
    return aPoints / 72 * 25400;
}

// Works on a copy, so the lines kept by the caller still hold their paragraph marks, which
// WriteJustifiedLines looks for. Tabs stay in as well, because WriteTabbedLine splits on them
// after this call.
QString Stripped(const QString& aLine)
{
    QString line = aLine;
    return line.remove(TppTextMarkups::EOP()).remove(u'\r').remove(u'\n');
}

} // namespace

// ---------------------------------------------------------------------------
// TppPDFRendererCustomText

TClass TppPDFRendererCustomText::DrawCommandClass()
{
    return TppDrawText::ClassInfo();
}

// The cast is unchecked: the current draw command has to be a TppDrawText, the class named by
// DrawCommandClass.
const TppDrawText& TppPDFRendererCustomText::Text() const
{
    return static_cast<const TppDrawText&>(*GetDrawCommand());
}

double TppPDFRendererCustomText::Points(double aPixels) const
{
    return TppPDFUtils::PixelsToPoints(aPixels, ppMeasureResolution);
}

// Paragraph marks and line breaks are taken out before measuring, so callers may pass a wrapped
// line as it is stored. FFont is null until the base RenderToPDF has run, so nothing may be
// measured earlier.
double TppPDFRendererCustomText::TextWidthPoints(const QString& aText) const
{
    return Points(FFont->Instance()->TextWidth(Stripped(aText)));
}

// The width is measured on first use and kept in a mutable member, so Box, which runs for the
// background and again for the border, costs one measurement. The base RenderToPDF clears it for
// each command.
double TppPDFRendererCustomText::TextWidthPoints() const
{
    if (!FTextWidth)
        FTextWidth = TextWidthPoints(Text().GetText());
    return *FTextWidth;
}

const TTextMetric& TppPDFRendererCustomText::Metric() const
{
    return FFont->Instance()->TextMetric();
}

TRect TppPDFRendererCustomText::RotatedAutoSizeRect() const
{
    const TppDrawText& text = Text();
    // The text is placed at 0, 0, so Right and Bottom of the result serve as the width and height
    // of the turned text.
    const TRect bounds = TppRotatedText::CalcRotatedTextBounds(
        nullptr, text.GetText(), *text.GetFont(), 0, 0, text.GetWidth(), text.GetHeight(), text.GetAngle(), true,
        text.GetAlignment(), text.GetBorder());
    if (bounds.Right == text.GetWidth() && bounds.Bottom == text.GetHeight())
        return {text.GetLeft(), text.GetTop(), text.GetLeft() + text.GetWidth(), text.GetTop() + text.GetHeight()};
    // The bounds differ from the command's size, so the command's rectangle can't be used as it
    // stands; the new size is placed relative to the old one.
    return TppRotatedText::AdjustAutoRect(text, text.GetLeft(), text.GetTop(), bounds.Right, bounds.Bottom,
                                          text.GetWidth(), text.GetHeight());
}

// Without auto-size the command's own rectangle is the answer. With it, the width comes from the
// measured text while the height stays the command's, except for turned text, where both come from
// the rotated bounds.
TppPDFBox TppPDFRendererCustomText::Box() const
{
    const TppDrawText& text = Text();
    TppPDFBox box{double(text.GetLeft()), double(text.GetTop()), double(text.GetWidth()), double(text.GetHeight())};
    if (!text.GetAutoSize())
        return box;
    if (text.GetAngle() != 0) {
        // The rotated text's own bounds, placed by alignment and angle.
        const TRect rect = RotatedAutoSizeRect();
        return {double(rect.Left), double(rect.Top), double(rect.Width()), double(rect.Height())};
    }
    // The command's width serves as the space the text is aligned in. With left 1000, width 5000
    // and a measured width of 2000, right alignment gives left 4000, centring gives 1000 + 2500 -
    // 1000 = 2500, and left alignment keeps 1000.
    const double width = PointsToMicrons(TextWidthPoints());
    if (text.GetAlignment() == taRightJustify)
        box.Left = text.GetLeft() + text.GetWidth() - width;
    else if (text.GetAlignment() == taCenter)
        box.Left = text.GetLeft() + std::round(text.GetWidth() * 0.5) - std::round(width * 0.5);
    box.Width = width;
    const TppBorder& border = *text.GetBorder();
    if (border.GetVisible()) {
        // Border weight is in points and the box in microns, hence the conversion.
        const double weight = PointsToMicrons(border.GetWeight());
        const TppBorderPositions& positions = border.GetBorderPositions();
        // Contains yields 0 or 1, so the box grows by one weight for each edge present. A border
        // of 1 point with left and right edges adds 2 * 352.8, about 706 microns, to the width.
        box.Width += weight * (positions.Contains(bpLeft) + positions.Contains(bpRight));
        box.Height += weight * (positions.Contains(bpTop) + positions.Contains(bpBottom));
    }
    return box;
}

// The box is rounded to whole points here, whereas the border drawn later in FinishText uses the
// same box unrounded.
void TppPDFRendererCustomText::FillBackground()
{
    const TppPDFBox box = Box();
    TBrush brush;
    brush.SetColor(Text().GetColor());
    brush.SetStyle(bsSolid);
    TppPDFCanvas& canvas = GetPDFCanvas();
    canvas.SelectBrush(brush);
    // Halves go to the even neighbour in the default rounding mode: 10.5 becomes 10 and 11.5
    // becomes 12.
    auto whole = [](double aMicrons) { return std::nearbyint(TppPDFUtils::MicronsToPoints(aMicrons)); };
    canvas.Rectangle(whole(box.Left), whole(box.Top), whole(box.Width), whole(box.Height));
    canvas.ExecuteFill();
}

// Shared opening of both text kinds. It leaves the graphics state saved, and for empty text it
// returns early with FEmpty set, so the derived method has to test FEmpty before writing and call
// FinishText in either case.
void TppPDFRendererCustomText::RenderToPDF()
{
    const TppDrawText& text = Text();
    // The measuring font is made again only for another font: a page's texts
    // mostly share a few.
    if (!FFont || !(FFontSource == text.GetFont()->GetData())) {
        FFont = std::make_unique<TFont>();
        // Assign copies the command's font, and the size is set again once the resolution has
        // changed, so that the same point size is measured at 600 pixels per inch. The command's
        // own font is left untouched.
        FFont->Assign(text.GetFont());
        FFont->SetPixelsPerInch(ppMeasureResolution);
        FFont->SetSize(text.GetFont()->GetSize());
        // Remembering the source data is what lets the next command with an equal font skip this
        // block.
        FFontSource = text.GetFont()->GetData();
    }
    // The kept width belongs to the previous command. It has to go before FillBackground, which
    // may measure through Box.
    FTextWidth.reset();
    TppPDFCanvas& canvas = GetPDFCanvas();
    canvas.SaveGraphicsState();
    if (!text.GetTransparent())
        FillBackground();
    // Only a single-line command counts as empty here; a multi-line one goes on, and its renderer
    // checks the number of wrapped lines instead. Empty text still gets its background and border.
    FEmpty = text.GetText().isEmpty() && !text.GetIsMultiLine();
    if (FEmpty)
        return;
    // Auto-sized text may reach past the command's rectangle and memo text isn't held to it
    // either, so neither is clipped. The clip comes after the background and ends with the restore
    // in FinishText, so it cuts neither background nor border.
    if (!text.GetAutoSize() && !text.GetIsMemo()) {
        canvas.ClipRegion(TppPDFUtils::MicronsToPoints(text.GetLeft()), TppPDFUtils::MicronsToPoints(text.GetTop()),
                          TppPDFUtils::MicronsToPoints(text.GetWidth()),
                          TppPDFUtils::MicronsToPoints(text.GetHeight()));
        canvas.ExecuteClip();
    }
    canvas.SelectFont(*text.GetFont());
}

bool TppPDFRendererCustomText::IsDecorated() const
{
    const TFontStyles& style = Text().GetFont()->GetStyle();
    return style.Contains(fsUnderline) || style.Contains(fsStrikeOut);
}

// aBaseline counts up from the page's lower edge, but MoveTo and LineTo are given a distance from
// the top, hence the subtraction from the page height. On a page 792 high with the baseline at
// 500, the underline lies at 498, passed on as 294. The strike-out lies a quarter of the text
// height above the baseline.
void TppPDFRendererCustomText::DrawTextDecorations(double aX, double aBaseline, double aHeight, double aWidth)
{
    if (!IsDecorated())
        return;
    const TFontStyles& style = Text().GetFont()->GetStyle();
    TppPDFCanvas& canvas = GetPDFCanvas();
    TPen pen;
    pen.SetColor(Text().GetFont()->GetColor());
    canvas.SelectPen(pen, 1);
    auto line = [&](double aY) {
        const double y = canvas.GetPageHeight() - aY;
        canvas.MoveTo(aX, y);
        canvas.LineTo(aX + aWidth, y);
        canvas.ExecuteStroke();
    };
    if (style.Contains(fsUnderline))
        line(aBaseline - 2);
    if (style.Contains(fsStrikeOut))
        line(aBaseline + aHeight / 4);
}

// Closes what the base RenderToPDF opened. The restore comes before the border because it drops
// the clip and any rotation; drawn earlier, the border would be cut or turned along with the text.
void TppPDFRendererCustomText::FinishText()
{
    TppPDFCanvas& canvas = GetPDFCanvas();
    canvas.RestoreGraphicsState();
    const TppBorder& border = *Text().GetBorder();
    if (border.GetVisible())
        TppPDFUtils::DrawBorder(*GetMemoryStream(), border, Box(), canvas);
}

// ---------------------------------------------------------------------------
// TppPDFRendererStandardText

void TppPDFRendererStandardText::CalcTextPosition()
{
    const TppDrawText& text = Text();
    const double pageHeight = GetPageHeight();
    const double left = TppPDFUtils::MicronsToPoints(text.GetLeft());
    const double top = TppPDFUtils::MicronsToPoints(text.GetTop());
    const double width = TppPDFUtils::MicronsToPoints(text.GetWidth());
    const double height = TppPDFUtils::MicronsToPoints(text.GetHeight());
    FLeftOffset = left;
    // With a page height of 792, a top of 100 and an ascent of 10, the baseline is at 682.
    FBottomOffset = TppPDFUtils::R2(pageHeight - top - Points(Metric().tmAscent));
    // The width places a text aligned right or centred, and underlines.
    const bool measured = text.GetAlignment() == taRightJustify || text.GetAlignment() == taCenter || IsDecorated();
    // The added allowance is 0.01 inch: 6 pixels at 600 per inch, or 0.72 point. Left-aligned text
    // without decorations gets 0, since nothing reads its width and the measuring can be saved.
    FTextWidthPoints =
        measured ? TextWidthPoints() + Points(std::nearbyint(0.01 * ppMeasureResolution)) : 0;
    FTextHeightPoints = Points(Metric().tmHeight);
    const TppBorder& border = *text.GetBorder();
    if (border.GetVisible()) {
        const double w = border.GetWeight();
        const TppBorderPositions& positions = border.GetBorderPositions();
        // A lower offset moves the text down the page, clear of the top edge.
        if (positions.Contains(bpTop))
            FBottomOffset -= w;
        if (positions.Contains(bpLeft) && text.GetAlignment() == taLeftJustify)
            FLeftOffset += w;
        if (positions.Contains(bpLeft) && text.GetAlignment() == taRightJustify)
            FLeftOffset -= w;
    }
    if (text.GetAlignment() == taRightJustify)
        FLeftOffset = left + width - FTextWidthPoints;
    else if (text.GetAlignment() == taCenter)
        FLeftOffset += (width - FTextWidthPoints) / 2;
    if (text.GetVerticalAlignment() == avCenter)
        FBottomOffset = TppPDFUtils::R2(pageHeight - (top + height) + (height - FTextHeightPoints) / 2);
    else if (text.GetVerticalAlignment() == avBottom)
        FBottomOffset = TppPDFUtils::R2(pageHeight - (top + height) + Points(Metric().tmDescent));
}

// Moves the coordinate origin to the start of the baseline and then turns it. The arguments are
// the text's top left corner in microns, while drawing starts on the baseline, so the origin
// shifts by the ascent along the turned direction: at 90 degrees it moves right by the ascent and
// not down at all. This relies on the state saved by the base RenderToPDF, since the matrix stays
// in force until the restore.
void TppPDFRendererStandardText::SelectTextRotation(double aX, double aY)
{
    const float radians = static_cast<float>(Text().GetAngle() * std::numbers::pi / 180);
    const double c = TppPDFUtils::R2(std::cos(radians));
    const double s = TppPDFUtils::R2(std::sin(radians));
    const double h = Points(Metric().tmAscent);
    using U = TppPDFUtils;
    WriteLine("1 0 0 1 " + U::FormatValue(U::R2(U::MicronsToPoints(aX)) + U::R2(std::sin(radians) * h)) + ' ' +
              U::FormatValue(U::R2(GetPageHeight() - U::MicronsToPoints(aY)) - U::R2(h * std::cos(radians))) + " cm");
    // The later matrix acts inside the earlier one, so the text turns about the point just set. In
    // the other order the shift itself would be turned.
    WriteLine(U::FormatValue(c) + ' ' + U::FormatValue(s) + ' ' + U::FormatValue(-s) + ' ' + U::FormatValue(c) +
              " 0 0 cm");
    // The start point now lies in the matrix. AdjustRotatedBorder adds its shifts to these zeros
    // and so has to run afterwards.
    FLeftOffset = 0;
    FBottomOffset = 0;
}

// Shifts the text off the border in the turned coordinate system, where the left offset runs along
// the baseline and the bottom offset across it. At 90 degrees with weight 2, a left edge alone
// gives 2 and -2, a bottom edge alone gives 2 and 2, and both together give 2 and 0.
void TppPDFRendererStandardText::AdjustRotatedBorder()
{
    const TppBorder& border = *Text().GetBorder();
    const double w = border.GetWeight();
    const TppBorderPositions& p = border.GetBorderPositions();
    const int32_t angle = Text().GetAngle();
    // The edges that lie before and below the turned text, by quadrant.
    TppBorderPositionType side = bpLeft, base = bpTop;
    if (angle > 0 && angle <= 90) {
        side = bpLeft;
        base = bpBottom;
    } else if (angle > 90 && angle <= 180) {
        side = bpRight;
        base = bpBottom;
    } else if (angle > 180 && angle <= 270) {
        side = bpRight;
        base = bpTop;
    }
    const bool hasSide = p.Contains(side);
    const bool hasBase = p.Contains(base);
    // The table pairs differ in which edge moves the text down.
    const bool sideDown = (angle > 0 && angle <= 90) || (angle > 180 && angle <= 270);
    if (hasSide && hasBase) {
        FLeftOffset += w;
    } else if (hasSide) {
        FLeftOffset += w;
        FBottomOffset += sideDown ? -w : w;
    } else if (hasBase) {
        FLeftOffset += w;
        FBottomOffset += sideDown ? w : -w;
    }
}

// Unturned text is placed by CalcTextPosition; for turned text CalcRotatedOrigin takes over
// alignment and auto-size, and the offsets are left to the border alone.
void TppPDFRendererStandardText::RenderToPDF()
{
    TppPDFRendererCustomText::RenderToPDF();
    if (!FEmpty) {
        const TppDrawText& text = Text();
        if (text.GetAngle() == 0) {
            CalcTextPosition();
        } else {
            const TPoint origin = TppRotatedText::CalcRotatedOrigin(
                nullptr, text.GetText(), *text.GetFont(), text.GetWidth(), text.GetHeight(), text.GetAngle(),
                text.GetAutoSize(), text.GetAlignment(), text.GetBorder());
            SelectTextRotation(text.GetLeft() + origin.X, text.GetTop() + origin.Y);
            // The width is needed here just for the decorations, because the alignment is already
            // part of the origin.
            FTextWidthPoints = IsDecorated() ? TextWidthPoints() : 0;
            FTextHeightPoints = Points(Metric().tmHeight);
            if (text.GetBorder()->GetVisible())
                AdjustRotatedBorder();
        }
        GetPDFCanvas().DrawText(FLeftOffset, FBottomOffset, text.GetText());
        DrawTextDecorations(FLeftOffset, FBottomOffset, FTextHeightPoints, FTextWidthPoints);
    }
    FinishText();
}

// ---------------------------------------------------------------------------
// TppPDFRendererWrappedText

double TppPDFRendererWrappedText::LineHeight() const
{
    const TppDrawText& text = Text();
    const double leading = text.GetIsMemo() ? TppPDFUtils::MicronsToPoints(text.GetLeading())
                                            : Points(Metric().tmExternalLeading);
    return Points(Metric().tmHeight) + leading;
}

// FLines, FLineHeight and FDescent have to be set before this runs. For a page of 792, a box with
// top 100 and height 100, and three lines of 12, centring gives 592 + (100 + 36) / 2 - 12 = 648.
// Bottom placement gives 592 + 36 - 12 = 616, which puts the third baseline on the box's lower
// edge. With a descent of 3, top placement gives 792 - 100 - 12 + 3 = 683.
double TppPDFRendererWrappedText::FirstBaseline() const
{
    const TppDrawText& text = Text();
    const double pageHeight = GetPageHeight();
    const double top = TppPDFUtils::MicronsToPoints(text.GetTop());
    const double height = TppPDFUtils::MicronsToPoints(text.GetHeight());
    const double lines = FLines.size() * FLineHeight;
    switch (text.GetVerticalAlignment()) {
    case avCenter:
        return TppPDFUtils::R2(pageHeight - (top + height) + (height + lines) / 2 - FLineHeight);
    case avBottom:
        return TppPDFUtils::R2(pageHeight - (top + height) + lines - FLineHeight);
    default:
        return TppPDFUtils::R2(pageHeight - top - FLineHeight + FDescent);
    }
}

// Stops are offsets from aLeft and are tried in list order, so they should rise. The comparison is
// strict, which means a position exactly on a stop goes on to the next. With left 10 and stops 36
// and 90, x = 50 goes to 100; x = 110 is past the list and goes to 10 + 3 * 36 = 118.
double TppPDFRendererWrappedText::NextTabStop(double aX, double aLeft, const std::vector<double>& aStops,
                                              double aAverageWidth)
{
    for (const double stop : aStops)
        if (aLeft + stop > aX)
            return aLeft + stop;
    double interval = aStops.empty() ? 0 : aStops.front();
    if (interval <= 0)
        interval = ppDefaultTabCharacters * aAverageWidth;
    // With no usable width either, the tab takes no room, and the division below is never reached
    // with a zero interval.
    if (interval <= 0)
        return aX;
    return aLeft + (std::floor((aX - aLeft) / interval) + 1) * interval;
}

// A line wider than the box gives a negative rest and starts left of the box: with a width of 100
// and a line of 120, by 20 when right-aligned and by 10 when centred.
double TppPDFRendererWrappedText::AlignedLeft(const QString& aLine) const
{
    const double width = TppPDFUtils::MicronsToPoints(Text().GetWidth());
    const double lineWidth = TextWidthPoints(aLine);
    if (Text().GetTextAlignment() == taRightJustified)
        return FLeftOffset + (width - lineWidth);
    if (Text().GetTextAlignment() == taCentered)
        return FLeftOffset + width / 2 - lineWidth / 2;
    return FLeftOffset;
}

// Moves the shared offsets by the border weight and leaves them moved, so a caller that writes the
// lines again has to reset both first.
void TppPDFRendererWrappedText::WriteLeftLines()
{
    const TppBorder& border = *Text().GetBorder();
    if (border.GetVisible()) {
        if (border.GetBorderPositions().Contains(bpTop))
            FBottomOffset -= border.GetWeight();
        if (border.GetBorderPositions().Contains(bpLeft) && Text().GetTextAlignment() == taLeftJustified)
            FLeftOffset += border.GetWeight();
    }
    TppPDFCanvas& canvas = GetPDFCanvas();
    WriteLine(TppPDFCanvas::FormatValue(FLineHeight) + " TL");
    canvas.TextPos(FLeftOffset, FBottomOffset);
    // A single tab in any line sends the whole text through WriteTabbedLine, which places lines by
    // their index.
    const bool tabbed = std::any_of(FLines.begin(), FLines.end(), [](const QString& aLine) { return aLine.contains(u'\t'); });
    for (int32_t i = 0; i < FLines.size(); ++i) {
        if (tabbed)
            WriteTabbedLine(FLines[i], i);
        else
            canvas.WriteText(FLines[i], true);
    }
}

void TppPDFRendererWrappedText::WriteTabbedLine(const QString& aLine, int32_t aIndex)
{
    // "a\tb\t" splits into a, b and an empty piece; the last is dropped, as a tab at the end has
    // nothing to place. Empty pieces elsewhere stay, so two tabs in a row advance two stops.
    QStringList pieces = Stripped(aLine).split(u'\t');
    if (pieces.size() > 1 && pieces.back().isEmpty())
        pieces.removeLast();
    TppPDFCanvas& canvas = GetPDFCanvas();
    const double baseline = FBottomOffset - FLineHeight * aIndex;
    const double averageWidth = TppPDFUtils::ScreenPixelsToPoints(Text().GetFont()->Instance()->TextMetric().tmAveCharWidth);
    double x = FLeftOffset;
    for (int32_t j = 0; j < pieces.size(); ++j) {
        if (j > 0)
            x = NextTabStop(x, FLeftOffset, FTabStops, averageWidth);
        // The first piece of the first line is already placed by the TextPos in WriteLeftLines.
        if (j > 0 || aIndex > 0)
            canvas.TextPos(x, baseline);
        canvas.WriteText(pieces[j]);
        x += TextWidthPoints(pieces[j]);
    }
}

void TppPDFRendererWrappedText::WriteAlignedLines()
{
    TppPDFCanvas& canvas = GetPDFCanvas();
    for (const QString& line : FLines) {
        canvas.TextPos(AlignedLeft(line), FBottomOffset);
        canvas.WriteText(Stripped(line));
        FBottomOffset -= FLineHeight;
    }
}

void TppPDFRendererWrappedText::WriteStrippedLine(const QString& aLine)
{
    GetPDFCanvas().TextPos(FLeftOffset, FBottomOffset);
    GetPDFCanvas().WriteText(Stripped(aLine));
}

// Spreads the words over the box width by placing each one separately. Measured without spaces,
// five words of 160 in a width of 200 leave 40 for four gaps, 10 each. A line with fewer than two
// words gets no gap, which also avoids dividing by zero.
void TppPDFRendererWrappedText::WriteJustifiedLine(const QString& aLine)
{
    const QStringList words = Stripped(aLine).split(u' ', Qt::SkipEmptyParts);
    const double width = TppPDFUtils::MicronsToPoints(Text().GetWidth());
    const double wordsWidth = TextWidthPoints(words.join(QString()));
    const auto n = static_cast<int32_t>(words.size());
    const double hash = TextWidthPoints(QStringLiteral("#"));
    double gap = n >= 2 ? TppPDFUtils::R2((width - wordsWidth) / (n - 1)) : 0;
    double remainder = (width - wordsWidth) - (n - 1) * gap;
    // The line counts as short when its words plus one "#" width per word fill less than four
    // fifths of the box. For a width of 200, five words of 100 and a "#" of 6, 160 exceeds 130, so
    // the gaps become 6.
    if (0.8 * width > wordsWidth + n * hash) {
        // A short line is not stretched.
        gap = hash;
        remainder = 0;
    }
    double x = FLeftOffset;
    for (int32_t i = 0; i < n; ++i) {
        GetPDFCanvas().TextPos(x, FBottomOffset);
        GetPDFCanvas().WriteText(words[i]);
        x += TextWidthPoints(words[i]) + gap + (i >= n - remainder ? 1 : 0);
    }
}

// Lines carrying the paragraph mark end a paragraph and stay unstretched. FLines must not be
// empty, because the last line is taken with back(); RenderToPDF checks the count first.
void TppPDFRendererWrappedText::WriteJustifiedLines()
{
    const TppDrawText& text = Text();
    for (int32_t i = 0; i + 1 < FLines.size(); ++i) {
        if (FLines[i].contains(TppTextMarkups::EOP()))
            WriteStrippedLine(FLines[i]);
        else
            WriteJustifiedLine(FLines[i]);
        FBottomOffset -= FLineHeight;
    }
    const QString last = FLines.back();
    if (text.GetForceJustifyLastLine()) {
        WriteJustifiedLine(last);
    } else if (FLines.size() == 1) {
        // WriteLeftLines writes a line without tabs as it stands, so the mark has to be removed
        // here.
        FLines[0] = Stripped(last);
        WriteLeftLines();
    } else {
        WriteStrippedLine(last);
    }
}

void TppPDFRendererWrappedText::WriteLines()
{
    switch (Text().GetTextAlignment()) {
    case taRightJustified:
    case taCentered:
        WriteAlignedLines();
        break;
    case taFullJustified:
        WriteJustifiedLines();
        break;
    default:
        WriteLeftLines();
        break;
    }
}

// Runs after the text is written, so the first baseline is worked out again: FBottomOffset may
// have moved on line by line. Fully justified lines are underlined over the whole box width,
// others over their measured width.
void TppPDFRendererWrappedText::DrawLineDecorations()
{
    if (!IsDecorated())
        return;
    const double left = FLeftOffset;
    double baseline = FirstBaseline();
    for (const QString& line : FLines) {
        FLeftOffset = left;
        const double x = Text().GetTextAlignment() == taLeftJustified || Text().GetTextAlignment() == taFullJustified
                             ? left
                             : AlignedLeft(line);
        const double width = Text().GetTextAlignment() == taFullJustified
                                 ? TppPDFUtils::MicronsToPoints(Text().GetWidth())
                                 : TextWidthPoints(line);
        DrawTextDecorations(x, baseline, Points(Metric().tmHeight), width);
        baseline -= FLineHeight;
    }
}

void TppPDFRendererWrappedText::RenderToPDF()
{
    TppPDFRendererCustomText::RenderToPDF();
    const TppDrawText& text = Text();
    if (!FEmpty && text.GetWrappedText()->GetCount() > 0) {
        FLines.clear();
        for (int32_t i = 0; i < text.GetWrappedText()->GetCount(); ++i)
            FLines.append(text.GetWrappedText()->GetStrings(i));
        FTabStops.clear();
        for (int32_t i = 0; i < text.GetTabStopPositions()->GetCount(); ++i)
            if (int32_t stop = 0; ppTryStrToThousandths(text.GetTabStopPositions()->GetStrings(i), stop))
                FTabStops.push_back(std::round(TppPDFUtils::MicronsToPoints(stop) * 10000) / 10000);
        TppPDFCanvas& canvas = GetPDFCanvas();
        canvas.WriteFont(*text.GetFont(), FLines.join(QString()));
        FDescent = Points(Metric().tmDescent);
        FLineHeight = LineHeight();
        FLeftOffset = TppPDFUtils::MicronsToPoints(text.GetLeft());
        // FirstBaseline reads the line count, descent and line height, so this stands after them.
        FBottomOffset = FirstBaseline();
        const bool fakeBold = text.GetFont()->GetStyle().Contains(fsBold) && !canvas.IsFontStylizable(*text.GetFont());
        if (fakeBold && text.GetTextAlignment() == taLeftJustified) {
            // Bold made by writing the lines four times a quarter point apart.
            const double left = FLeftOffset;
            const double bottom = FBottomOffset;
            const double offsets[4][2] = {{-0.25, -0.25}, {0, -0.25}, {-0.25, 0.25}, {0, 0.25}};
            for (const auto& offset : offsets) {
                // Each pass starts from the saved offsets, because WriteLeftLines shifts them for
                // a border and the shifts would otherwise add up.
                FLeftOffset = left + offset[0];
                FBottomOffset = bottom + offset[1];
                WriteLines();
            }
            FLeftOffset = left;
            FBottomOffset = bottom;
        } else {
            WriteLines();
        }
        // Path operators may not stand inside a PDF text object, so it is closed before the
        // decorations are drawn. The left offset is reset too, dropping any border shift.
        canvas.EndText();
        FLeftOffset = TppPDFUtils::MicronsToPoints(text.GetLeft());
        DrawLineDecorations();
    }
    FinishText();
}

// ---------------------------------------------------------------------------
// TppPDFRendererText

TppPDFRendererText::TppPDFRendererText()
    : FStandard(std::make_unique<TppPDFRendererStandardText>()),
      FWrapped(std::make_unique<TppPDFRendererWrappedText>())
{
}

TppPDFRendererText::~TppPDFRendererText() = default;

TClass TppPDFRendererText::DrawCommandClass()
{
    return TppDrawText::ClassInfo();
}

// The workers live as long as this renderer, so their measuring fonts carry over from one command
// to the next. AddAction is called on this object on both paths, not on the worker.
void TppPDFRendererText::RenderToPDF()
{
    auto* text = static_cast<TppDrawText*>(GetDrawCommand());
    // A form field's widget shows its text itself; an archive file holds no
    // widgets and shows the text on the page.
    if (text->GetFormField() && !GetPDFSettings()->GetPDFA()) {
        AddAction();
        return;
    }
    TppPDFRenderer& worker = text->GetIsMultiLine() ? static_cast<TppPDFRenderer&>(*FWrapped)
                                                    : static_cast<TppPDFRenderer&>(*FStandard);
    // The worker draws with this renderer's references and command, so both have to be handed over
    // before its RenderToPDF.
    worker.TakeReferences(*this);
    worker.SetDrawCommand(text);
    worker.RenderToPDF();
    AddAction();
}
