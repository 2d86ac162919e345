/*
 * Turns a character range into lines inside a rectangle, and draws each line as soon as it is
 * known to fit. Run walks the paragraphs: it measures one paragraph's characters into shared
 * per-character arrays, then repeatedly breaks off a line, sets its height and alignment, and
 * either stops at the rectangle's bottom or draws it and moves down. Every layout decision is
 * taken in pixels of the measuring canvas; conversion to target pixels happens just before
 * drawing, so the breaks do not depend on the target's resolution. The arrays hold one paragraph
 * at a time, so its lines must be drawn before the next paragraph is measured.
 */
#include "platform/richtext/RichTextLayout.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/FontEngine.h"
#include "platform/richtext/RichTextPictures.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// v * num / den rounded half away from zero, in 64 bits.
int32_t Scale(int64_t v, int32_t num, int32_t den)
{
    // A zero or negative denominator gives 0 instead of a division fault.
    if (den <= 0) {
        return 0;
    }
    const int64_t p = v * num;
    // Adding half the denominator to the magnitude makes both signs round alike: 15 * 360 / 240 is
    // 22.5 and gives 23, and -15 gives -23.
    const int64_t r = p >= 0 ? (p + den / 2) / den : -((-p + den / 2) / den);
    // Results stay within half the int32 range, so the sum or difference of two of them still fits
    // in 32 bits.
    return int32_t(std::clamp<int64_t>(r, INT32_MIN / 2, INT32_MAX / 2));
}

// One laid out line, in pixels of the measuring canvas. Start and End are document positions; the
// x of each character is kept in the layout's FX, not here.
struct TLine {
    int32_t Start = 0;
    int32_t End = 0; // past its last character
    int32_t Ascent = 0;
    int32_t Descent = 0;
    int32_t Height = 0;
    int32_t EndX = 0;   // where the line's last character ends
    bool First = false; // the paragraph's first line, which carries its number
};

// The state of one formatting call. It keeps references to the document and the range, so both
// must outlive it.
class TLayout {
public:
    TLayout(const TRichTextDocument& document, const TRichFormatRange& range, bool render);
    TRichFormatResult Run();

private:
    std::shared_ptr<const TFontInstance> MeasureFont(const TRichCharFormat& format);
    int32_t Px(int32_t twips) const { return Scale(twips, FDpiX, 1440); }
    int32_t PxY(int32_t twips) const { return Scale(twips, FDpiY, 1440); }
    void Measure(int32_t from, int32_t to);
    TLine NextLine(int32_t paragraph, int32_t pos, int32_t to, bool firstLine);
    int32_t BreakLine(int32_t from, int32_t to, int32_t x0, int32_t right, const TRichParaFormat& format,
                      int32_t& endX);
    // FX cannot answer for line.End: that entry belongs to the next line, or still holds a trial
    // position from before the break was chosen. EndX stands in for it.
    int32_t XAt(const TLine& line, int32_t pos) const { return pos >= line.End ? line.EndX : FX[size_t(pos - FBase)]; }
    int32_t NextTab(int32_t x, const TRichParaFormat& format) const;
    void FinishLine(TLine& line, int32_t paragraph, bool last, int32_t x0, int32_t right);
    void Justify(TLine& line, int32_t right);
    int32_t LineHeight(const TLine& line, const TRichParaFormat& format) const;
    int32_t NumberOf(int32_t paragraph) const;
    int32_t NumberWidth(int32_t paragraph);
    // Rendering, in target pixels.
    int32_t TargetX(int32_t x) const { return FTargetLeft + Scale(x, FTargetDpiX, FDpiX); }
    // Positions, not sizes, are converted, so the bottom of one line and the top of the next round
    // to the same target pixel and leave no gap.
    int32_t TargetY(int32_t y) const { return FTargetTop + Scale(y, FTargetDpiY, FDpiY); }
    void DrawLine(const TLine& line, int32_t paragraph, int32_t top);
    void DrawRun(const TLine& line, int32_t from, int32_t to, int32_t top, int32_t bottom, int32_t baseline);
    void DrawText(const QString& text, const std::vector<int32_t>& xs, int32_t endX, const TRichCharFormat& format,
                  const TRect& box, int32_t baseline);
    void SelectFont(const TRichCharFormat& format);

    const TRichTextDocument& FDocument;
    const TRichFormatRange& FRange;
    // True only when drawing was asked for and there is a target to draw on.
    bool FRender;
    TCanvas* FMeasureCanvas;
    int32_t FDpiX = 96, FDpiY = 96;
    int32_t FWidth = 0, FHeight = 0;
    int32_t FTargetDpiX = 96, FTargetDpiY = 96, FTargetLeft = 0, FTargetTop = 0;
    // Measuring fonts already fetched during this call, by the key MeasureFont builds.
    std::map<QString, std::shared_ptr<const TFontInstance>> FFonts;
    // Per character of the paragraph being laid out (index from FBase).
    int32_t FBase = 0;
    // FAdvance is a character's width, FAscent and FDescent its extent above and below the
    // baseline, and FX its left edge, counted from the rectangle's left. Measure fills the first
    // three; BreakLine sets FX and the tab widths, and alignment then shifts FX.
    std::vector<int32_t> FAdvance, FAscent, FDescent, FX;
    // Where the number of the latest numbered first line starts; NextLine sets it and DrawLine
    // reads it.
    int32_t FNumberX = 0;
};

TLayout::TLayout(const TRichTextDocument& document, const TRichFormatRange& range, bool render)
    : FDocument(document), FRange(range), FRender(render && range.Target),
      FMeasureCanvas(range.Measure ? range.Measure : range.Target)
{
    // Without any canvas the resolution stays at 96, but Run then returns before laying anything
    // out.
    if (FMeasureCanvas) {
        FDpiX = std::max(FMeasureCanvas->DeviceCaps().LogPixelsX, 1);
        FDpiY = std::max(FMeasureCanvas->DeviceCaps().LogPixelsY, 1);
    }
    // The width is the difference of the two rounded edges, not the rounded width, so rectangles
    // that share an edge in twips share it in pixels too.
    FWidth = Px(range.Rect.Right) - Px(range.Rect.Left);
    FHeight = PxY(range.Rect.Bottom) - PxY(range.Rect.Top);
    if (FRender) {
        FTargetDpiX = std::max(range.Target->DeviceCaps().LogPixelsX, 1);
        FTargetDpiY = std::max(range.Target->DeviceCaps().LogPixelsY, 1);
        // The origin goes straight from twips to target pixels, without a detour through the
        // measuring resolution that would round it twice.
        FTargetLeft = Scale(range.Rect.Left, FTargetDpiX, 1440);
        FTargetTop = Scale(range.Rect.Top, FTargetDpiY, 1440);
    }
}

std::shared_ptr<const TFontInstance> TLayout::MeasureFont(const TRichCharFormat& format)
{
    // The key holds just what affects the measurements below. Colours, underline and strikeout are
    // left out, so formats that differ only in those share one font. The separator keeps a face
    // name ending in digits from running into the size.
    const QString key = format.FaceName + QChar(u'\x1') + QString::number(format.HalfPoints) +
                        QChar(format.Bold ? u'b' : u'-') + QChar(format.Italic ? u'i' : u'-') +
                        QString::number(format.CharSet);
    auto& font = FFonts[key];
    if (!font) {
        TLogFont logFont;
        logFont.FaceName = format.FaceName;
        // A half point is 1/144 inch, so 24 half points at 96 dpi give 16 pixels. The minus sign
        // follows the Windows convention of asking for character height rather than cell height.
        logFont.Height = -Scale(format.HalfPoints, FDpiY, 144);
        logFont.Weight = format.Bold ? FW_BOLD : FW_NORMAL;
        logFont.Italic = format.Italic;
        logFont.CharSet = format.CharSet;
        logFont.PixelsPerInch = FDpiY;
        font = TFontEngine::Font(logFont);
    }
    return font;
}

// Advances and heights of [from, to) by runs of one format.
void TLayout::Measure(int32_t from, int32_t to)
{
    // From here on the arrays are indexed by position minus FBase, and the values of the previous
    // paragraph are gone.
    FBase = from;
    const size_t n = size_t(to - from);
    FAdvance.assign(n, 0);
    FAscent.assign(n, 0);
    FDescent.assign(n, 0);
    FX.assign(n + 1, 0);
    const QString& text = FDocument.Text();
    for (int32_t i = from; i < to;) {
        const TRichCharFormat& format = FDocument.CharFormat(i);
        int32_t j = i + 1;
        // Neighbours of equal format are measured in one call, so the font engine sees the whole
        // run rather than single characters.
        while (j < to && FDocument.CharFormat(j) == format) {
            ++j;
        }
        const auto font = MeasureFont(format);
        const std::vector<int32_t> advances = font->CharAdvances(text.mid(i, j - i));
        for (int32_t k = i; k < j; ++k) {
            const size_t at = size_t(k - from);
            FAdvance[at] = advances[size_t(k - i)];
            FAscent[at] = font->TextMetric().tmAscent;
            FDescent[at] = font->TextMetric().tmDescent;
            const QChar ch = text[k];
            if (ch == u'\t' || ch == RichLineBreak) {
                // A tab's width depends on where it falls in the line, so BreakLine fills it in
                // later; a line break takes no width at all.
                FAdvance[at] = 0;
            } else if (const TRichPicture* picture = ch == RichPictureChar ? FDocument.PictureAt(k) : nullptr) {
                // A picture stands on the baseline: its whole height counts as ascent and nothing
                // hangs below. A picture character with no picture behind it keeps the font's
                // measurements.
                FAdvance[at] = Px(picture->WidthTwips);
                FAscent[at] = PxY(picture->HeightTwips);
                FDescent[at] = 0;
            }
        }
        i = j;
    }
}

// The first stop strictly to the right of x. The paragraph's stops are ascending, so the first
// match is the nearest; beyond them come the default stops. At 96 dpi these lie 48 pixels apart,
// so x = 100 gives (100 / 48 + 1) * 48 = 144, and x = 96 also gives 144, never 96 itself.
int32_t TLayout::NextTab(int32_t x, const TRichParaFormat& format) const
{
    for (const int32_t tab : format.Tabs) {
        if (Px(tab) > x) {
            return Px(tab);
        }
    }
    const int32_t interval = std::max(Px(RichDefaultTabTwips), 1);
    return (x / interval + 1) * interval;
}

// Lays one line out from `from` and answers where the next starts. Spaces
// hang past the right edge; a line breaks after its last space, or inside a
// word that alone is wider than the line, and holds at least one character.
int32_t TLayout::BreakLine(int32_t from, int32_t to, int32_t x0, int32_t right, const TRichParaFormat& format,
                           int32_t& endX)
{
    const QString& text = FDocument.Text();
    int32_t x = x0;
    int32_t lastBreak = -1;
    int32_t lastBreakX = x0;
    for (int32_t i = from; i < to; ++i) {
        const size_t at = size_t(i - FBase);
        const QChar ch = text[i];
        if (ch == u'\t') {
            // Recomputed on each pass, because a tab pushed to the next line starts from another x
            // there.
            FAdvance[at] = NextTab(x, format) - x;
        }
        // With characters 10 wide and a right edge of 35, "ab cd" overflows at "c" (30 + 10) and
        // breaks at index 3, after the space; "abcd" has no break and is cut before "d". Demanding
        // i > from lets the first character through however wide it is, without which the caller
        // would not move on.
        if (ch != u' ' && ch != RichLineBreak && x + FAdvance[at] > right && i > from) {
            endX = lastBreak > from ? lastBreakX : x;
            return lastBreak > from ? lastBreak : i;
        }
        // Positions are stored before the break is settled; those past the chosen break are
        // overwritten when the next line is laid out.
        FX[at] = x;
        x += FAdvance[at];
        if (ch == RichLineBreak) {
            endX = x;
            // The line break belongs to the line it ends, so the next line starts after it.
            return i + 1;
        }
        if (ch == u' ' || ch == u'\t') {
            lastBreak = i + 1;
            lastBreakX = x;
        }
    }
    endX = x;
    return to;
}

TLine TLayout::NextLine(int32_t paragraph, int32_t pos, int32_t to, bool firstLine)
{
    const TRichParaFormat& format = FDocument.ParaFormat(paragraph);
    // However large the indents, right is at least 1 and the start lies in 0 to right - 1, so
    // there is a column to lay out in.
    const int32_t right = std::max(FWidth - Px(format.RightIndent), 1);
    int32_t x0 = std::clamp(Px(format.LeftIndent + (firstLine ? format.FirstIndent : 0)), 0, right - 1);
    if (firstLine && format.Numbering != TRichNumbering::rnNone) {
        FNumberX = x0;
        const int32_t afterNumber = x0 + NumberWidth(paragraph);
        // Text after a number starts at the left indent if the number ends before it, otherwise at
        // the next tab stop. With a left indent of 720 and a first indent of -360 twips at 96 dpi,
        // the number starts at 24; if it is 20 wide the text starts at 48, if it is 30 wide it
        // ends at 54 and the text goes to 96 by the default stops.
        x0 = std::min(afterNumber <= Px(format.LeftIndent) ? Px(format.LeftIndent) : NextTab(afterNumber, format),
                      right - 1);
    }
    TLine line;
    line.Start = pos;
    line.First = firstLine;
    line.End = BreakLine(pos, to, x0, right, format, line.EndX);
    // A line counts as the paragraph's last only if the paragraph really ends there. Where the
    // range stops in mid paragraph the line is treated as an inner one and may be justified.
    FinishLine(line, paragraph, line.End >= to && to == FDocument.ParagraphEnd(paragraph), x0, right);
    return line;
}

// Needs the positions and EndX that BreakLine left. It sets the height first and then moves the
// characters, changing FX and EndX together so that XAt stays right.
void TLayout::FinishLine(TLine& line, int32_t paragraph, bool last, int32_t x0, int32_t right)
{
    const TRichParaFormat& format = FDocument.ParaFormat(paragraph);
    const QString& text = FDocument.Text();
    for (int32_t i = line.Start; i < line.End; ++i) {
        line.Ascent = std::max(line.Ascent, FAscent[size_t(i - FBase)]);
        line.Descent = std::max(line.Descent, FDescent[size_t(i - FBase)]);
    }
    if (last || line.Start == line.End) {
        // The paragraph mark's font gives an empty line its height.
        const auto font = MeasureFont(FDocument.CharFormat(FDocument.ParagraphEnd(paragraph)));
        line.Ascent = std::max(line.Ascent, font->TextMetric().tmAscent);
        line.Descent = std::max(line.Descent, font->TextMetric().tmDescent);
    }
    line.Height = LineHeight(line, format);
    // Alignment moves the line; trailing spaces and a line break do not count.
    int32_t contentEnd = line.End;
    // Hanging spaces may reach past the right edge; counting them would push right-aligned and
    // centred text too far left.
    while (contentEnd > line.Start && (text[contentEnd - 1] == u' ' || text[contentEnd - 1] == RichLineBreak)) {
        --contentEnd;
    }
    // This is the x where the visible content ends, not a distance from the line's start. With
    // right at 200 and content ending at 120, right alignment shifts by 80 and centring by 40.
    const int32_t width = contentEnd > line.Start ? XAt(line, contentEnd) : x0;
    int32_t shift = 0;
    if (format.Alignment == TRichAlignment::raRight) {
        shift = right - width;
    } else if (format.Alignment == TRichAlignment::raCenter) {
        shift = (right - width) / 2;
    } else if (format.Alignment == TRichAlignment::raJustify && !last && line.End > line.Start &&
               text[line.End - 1] != RichLineBreak) {
        // The last line and a line ended by a line break keep their natural spacing.
        Justify(line, right);
    }
    // Content that already reaches past the right edge is left where it is rather than pulled out
    // to the left.
    if (shift > 0) {
        for (int32_t i = line.Start; i < line.End; ++i) {
            FX[size_t(i - FBase)] += shift;
        }
        line.EndX += shift;
    }
}

// Spreads what is left of the line over the spaces after its last tab.
void TLayout::Justify(TLine& line, int32_t right)
{
    const QString& text = FDocument.Text();
    int32_t contentEnd = line.End;
    while (contentEnd > line.Start && text[contentEnd - 1] == u' ') {
        --contentEnd;
    }
    // Widening spaces before a tab would move text off the stops it was aligned to, so spreading
    // starts after the last one.
    int32_t first = line.Start;
    for (int32_t i = line.Start; i < contentEnd; ++i) {
        if (text[i] == u'\t') {
            first = i + 1;
        }
    }
    const int32_t spaces = int32_t(std::count(text.begin() + first, text.begin() + contentEnd, u' '));
    const int32_t extra = right - XAt(line, contentEnd);
    if (spaces == 0 || extra <= 0) {
        return;
    }
    int32_t added = 0, seen = 0;
    for (int32_t i = first; i < line.End; ++i) {
        FX[size_t(i - FBase)] += added;
        if (i < contentEnd && text[i] == u' ') {
            ++seen;
            // The share is computed from the total each time, so no remainder is lost: 10 pixels
            // over 3 spaces shift the following text by 3, 6 and 10. The product is taken in 64
            // bits.
            added = int32_t(int64_t(extra) * seen / spaces);
        }
    }
    // The trailing spaces moved along with the text, so the line's end moves by the full amount.
    line.EndX += added;
}

int32_t TLayout::LineHeight(const TLine& line, const TRichParaFormat& format) const
{
    const int32_t natural = line.Ascent + line.Descent;
    int32_t height = natural;
    switch (format.LineSpacingRule) {
    case TRichLineSpacing::lsSingle: break;
    case TRichLineSpacing::lsOneAndHalf: height = natural * 3 / 2; break;
    case TRichLineSpacing::lsDouble: height = natural * 2; break;
    case TRichLineSpacing::lsAtLeast: height = std::max(natural, PxY(format.LineSpacing)); break;
    // Exact spacing ignores the natural height and may be smaller than it; the text is then
    // clipped to the line's box when drawn.
    case TRichLineSpacing::lsExactly: height = PxY(format.LineSpacing); break;
    // In 240ths of a line, a spacing of 360 turns a natural height of 20 into 30.
    case TRichLineSpacing::lsMultiple: height = Scale(natural, format.LineSpacing, 240); break;
    }
    // A line always takes a pixel, so the text moves on.
    return std::max(height, 1);
}

// Counts back over the unbroken run of paragraphs with the same kind of numbering and adds that
// count to this paragraph's own start value. The third of three such paragraphs with a start of 1
// gets 3; a paragraph of another kind in between makes the count begin anew.
int32_t TLayout::NumberOf(int32_t paragraph) const
{
    const TRichParaFormat& format = FDocument.ParaFormat(paragraph);
    int32_t number = format.NumberingStart;
    for (int32_t p = paragraph - 1; p >= 0 && FDocument.ParaFormat(p).Numbering == format.Numbering; --p) {
        ++number;
    }
    return number;
}

// Uses the format of the paragraph's first character, the one DrawLine also draws the number in,
// so the room reserved matches what is drawn.
int32_t TLayout::NumberWidth(int32_t paragraph)
{
    const auto font = MeasureFont(FDocument.CharFormat(FDocument.ParagraphStart(paragraph)));
    return font->TextWidth(RichNumberText(FDocument.ParaFormat(paragraph).Numbering, NumberOf(paragraph)));
}

TRichFormatResult TLayout::Run()
{
    // A negative end means the end of the text, and a larger one is cut back to it.
    const int32_t end = FRange.End < 0 ? FDocument.Length() : std::min(FRange.End, FDocument.Length());
    int32_t pos = std::clamp(FRange.Start, 0, FDocument.Length());
    int32_t y = 0;
    if (!FMeasureCanvas) {
        return {pos, 0};
    }
    while (pos < end) {
        const int32_t paragraph = FDocument.ParagraphAt(pos);
        const int32_t paragraphStart = FDocument.ParagraphStart(paragraph);
        const int32_t paragraphEnd = FDocument.ParagraphEnd(paragraph);
        const int32_t to = std::min(paragraphEnd, end);
        const TRichParaFormat& format = FDocument.ParaFormat(paragraph);
        // A range that starts in mid paragraph continues it: no space before, no first-line indent
        // and no number.
        const bool first = pos == paragraphStart;
        Measure(pos, to);
        if (first) {
            y += PxY(format.SpaceBefore);
        }
        // The second condition lets an empty paragraph through once, so that it still takes up a
        // line.
        for (int32_t linePos = pos; linePos < to || linePos == pos;) {
            const TLine line = NextLine(paragraph, linePos, to, first && linePos == pos);
            if (y + line.Height > FHeight) {
                // The line that does not fit is not drawn, and its first character is where the
                // next rectangle should start. If not even the first line fits, that is the
                // range's own start, so a caller looping over pages must check for progress.
                return {line.Start, y};
            }
            if (FRender) {
                DrawLine(line, paragraph, y);
            }
            y += line.Height;
            linePos = line.End;
            // Only an empty paragraph yields a line that ends where it began; without leaving here
            // the loop condition would hold forever.
            if (line.End == pos) {
                break; // an empty paragraph is one line
            }
        }
        if (to == paragraphEnd) {
            y += PxY(format.SpaceAfter);
            // Steps over the paragraph mark. After the last paragraph this lies beyond the text,
            // which ends the loop.
            pos = paragraphEnd + 1;
        } else {
            pos = to;
        }
    }
    // Space after the last paragraph may run past the bottom without costing anything; the height
    // reported is cut to the rectangle.
    return {end, std::min(y, std::max(FHeight, 0))};
}

void TLayout::SelectFont(const TRichCharFormat& format)
{
    TFontData data;
    data.Name = format.FaceName;
    // The same size as in MeasureFont, but at the target's resolution.
    data.Height = -Scale(format.HalfPoints, FTargetDpiY, 144);
    data.Charset = format.CharSet;
    data.Color = format.Color;
    data.PixelsPerInch = FTargetDpiY;
    if (format.Bold) data.Style.Include(fsBold);
    if (format.Italic) data.Style.Include(fsItalic);
    if (format.Underline) data.Style.Include(fsUnderline);
    if (format.StrikeOut) data.Style.Include(fsStrikeOut);
    FRange.Target->GetFont()->SetData(data);
}

// Takes positions in measuring pixels, one for each character, but the box and the baseline
// already in target pixels. The text must not be empty.
void TLayout::DrawText(const QString& text, const std::vector<int32_t>& xs, int32_t endX,
                       const TRichCharFormat& format, const TRect& box, int32_t baseline)
{
    TCanvas& canvas = *FRange.Target;
    std::vector<int32_t> dx(size_t(text.size()));
    for (size_t k = 0; k < dx.size(); ++k) {
        // Each advance is the difference of two converted positions, so rounding does not add up.
        // Characters 40 wide at 600 dpi, shown at 96, end at 6, 13 and 19 and get advances of 6, 7
        // and 6; rounding each alone would give 18 in total.
        dx[k] = TargetX(k + 1 < dx.size() ? xs[k + 1] : endX) - TargetX(xs[k]);
    }
    SelectFont(format);
    uint32_t options = ETO_CLIPPED;
    if (format.BackColor != clNone) {
        canvas.SetBkColor(format.BackColor);
        // The background fills the whole box, not just the glyphs' extent, so runs of one colour
        // join without gaps.
        options |= ETO_OPAQUE;
    }
    canvas.ExtTextOut(TargetX(xs.front()), baseline, options, &box, text, &dx);
}

void TLayout::DrawRun(const TLine& line, int32_t from, int32_t to, int32_t top, int32_t bottom, int32_t baseline)
{
    const QString& text = FDocument.Text();
    const TRichCharFormat& format = FDocument.CharFormat(from);
    const TRect box{TargetX(XAt(line, from)), top, TargetX(XAt(line, to)), bottom};
    const QChar ch = text[from];
    if (ch == RichPictureChar) {
        if (const TRichPicture* picture = FDocument.PictureAt(from)) {
            // Goes through measuring pixels first, as the ascent in Measure did, so the picture's
            // height agrees with the space its line kept for it.
            const int32_t height = Scale(PxY(picture->HeightTwips), FTargetDpiY, FDpiY);
            DrawRichPicture(*FRange.Target, *picture, TRect{box.Left, baseline - height, box.Right, baseline});
        }
        return;
    }
    if (ch == u'\t' || ch == RichLineBreak) {
        // A tab or line break shows nothing but its background.
        if (format.BackColor != clNone) {
            FRange.Target->FillSolidRect(box, format.BackColor);
        }
        return;
    }
    std::vector<int32_t> xs;
    for (int32_t i = from; i < to; ++i) {
        xs.push_back(FX[size_t(i - FBase)]);
    }
    DrawText(text.mid(from, to - from), xs, XAt(line, to), format, box, baseline);
}

// A line is drawn in runs of one format; tabs, line breaks and pictures are
// runs of their own. Each run is clipped to its box, which reaches to where
// the next run starts.
void TLayout::DrawLine(const TLine& line, int32_t paragraph, int32_t top)
{
    TCanvas& canvas = *FRange.Target;
    const QString& text = FDocument.Text();
    // The descent is taken off the bottom, so extra line height goes above the text: ascent 12 and
    // descent 4 at double spacing give a height of 32 and a baseline 28 below the top.
    const int32_t baselineM = top + line.Height - line.Descent;
    const int32_t boxTop = TargetY(top);
    const int32_t boxBottom = TargetY(top + line.Height);
    const int32_t baseline = TargetY(baselineM);
    // Saved and restored around each line, so the alignment and background mode set here do not
    // stay on the caller's canvas.
    const int32_t saved = canvas.SaveDC();
    canvas.SetTextAlign(TA_BASELINE | TA_LEFT);
    canvas.SetBkMode(TRANSPARENT);
    if (line.First && FDocument.ParaFormat(paragraph).Numbering != TRichNumbering::rnNone) {
        const TRichCharFormat& format = FDocument.CharFormat(line.Start);
        const QString number = RichNumberText(FDocument.ParaFormat(paragraph).Numbering, NumberOf(paragraph));
        const std::vector<int32_t> advances = MeasureFont(format)->CharAdvances(number);
        std::vector<int32_t> xs{FNumberX};
        // The last advance gives the end rather than another start: widths 8, 8 and 4 from x = 24
        // give starts 24, 32, 40 and an end of 44. A numbered paragraph's text has at least one
        // character, which back() relies on.
        for (size_t k = 0; k + 1 < advances.size(); ++k) {
            xs.push_back(xs.back() + advances[k]);
        }
        const int32_t endX = xs.back() + advances.back();
        // The number takes the first character's font and colour but not its background or
        // underline.
        TRichCharFormat plain = format;
        plain.BackColor = clNone;
        plain.Underline = false;
        DrawText(number, xs, endX, plain, TRect{TargetX(FNumberX), boxTop, TargetX(endX), boxBottom}, baseline);
    }
    for (int32_t i = line.Start; i < line.End;) {
        int32_t j = i + 1;
        const QChar ch = text[i];
        // DrawRun looks at a run's first character to choose how to draw it, so these characters
        // must not be joined to others.
        const bool single = ch == u'\t' || ch == RichLineBreak || ch == RichPictureChar;
        while (!single && j < line.End && text[j] != u'\t' && text[j] != RichLineBreak && text[j] != RichPictureChar &&
               FDocument.CharFormat(j) == FDocument.CharFormat(i)) {
            ++j;
        }
        DrawRun(line, i, j, boxTop, boxBottom, baseline);
        i = j;
    }
    canvas.RestoreDC(saved);
}

// Takes the largest part that still fits until nothing is left; the subtractive pairs in the table
// make 1994 come out as m, cm, xc, iv. Numbers outside 1 to 3999 are clamped, so 4000 shows as
// 3999.
QString Roman(int32_t n)
{
    static const std::pair<int32_t, const char*> parts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                            {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                            {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                            {1, "i"}};
    QString out;
    n = std::clamp(n, 1, 3999);
    for (const auto& [value, text] : parts) {
        while (n >= value) {
            out += QLatin1String(text);
            n -= value;
        }
    }
    return out;
}

// Counts a to z, then aa, ab and so on. There is no zero digit, hence the decrement before each
// division: 28 becomes 27, giving "b" and 1, which becomes 0, giving "a" in front, so "ab".
// Anything below 1 shows as "a".
QString Letters(int32_t n)
{
    QString out;
    n = std::max(n, 1);
    while (n > 0) {
        --n;
        out.prepend(QChar(u'a' + n % 26));
        n /= 26;
    }
    return out;
}

} // namespace

// Every kind but the bullet ends in a period. Arabic numbers appear as they are, even zero or
// negative, while letters and Roman numerals are clamped to their range.
QString RichNumberText(TRichNumbering numbering, int32_t number)
{
    switch (numbering) {
    case TRichNumbering::rnNone: return QString();
    case TRichNumbering::rnBullet: return QString(QChar(0x2022));
    case TRichNumbering::rnArabic: return QString::number(number) + u'.';
    case TRichNumbering::rnLcLetter: return Letters(number) + u'.';
    case TRichNumbering::rnUcLetter: return Letters(number).toUpper() + u'.';
    case TRichNumbering::rnLcRoman: return Roman(number) + u'.';
    case TRichNumbering::rnUcRoman: return Roman(number).toUpper() + u'.';
    }
    return QString();
}

// Layout is the same with and without rendering, so a measuring pass and a drawing pass over the
// same range and canvases break at the same places.
TRichFormatResult FormatRichTextRange(const TRichTextDocument& document, const TRichFormatRange& range, bool render)
{
    return TLayout(document, range, render).Run();
}
