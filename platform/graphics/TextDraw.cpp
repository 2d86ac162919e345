/*
 * Lays out and draws text inside a rectangle under the DT_ flags, and paints a caption bar with
 * it. DrawText separates the tab size from the flags, strips the & prefixes, lets LayoutLines
 * split, wrap and shorten the text, and then either measures it or draws it line by line. TLine
 * carries the underline marks beside the characters through these steps, and TMeasure gives the
 * widths for both layout and drawing, so the two agree. A right-to-left reading is applied last,
 * to finished lines.
 */
#include "platform/graphics/TextDraw.h"

#include <algorithm>
#include <numeric>

namespace {

const QString kDots = QStringLiteral("...");

// Characters as shown, each marked when a prefix underlines it.
struct TLine {
    QString Text;
    // One entry for each UTF-16 unit of Text; code that cuts, joins or reorders the text must do
    // the same here, since drawing reads both by the same index.
    std::vector<bool> Underlined;

    static TLine Plain(const QString& text) { return {text, std::vector<bool>(size_t(text.size()), false)}; }

    qsizetype Size() const { return Text.size(); }

    TLine Mid(qsizetype from, qsizetype count = -1) const
    {
        from = std::clamp<qsizetype>(from, 0, Size());
        const qsizetype end = count < 0 ? Size() : std::min(Size(), from + count);
        return {Text.mid(from, end - from),
                std::vector<bool>(Underlined.begin() + from, Underlined.begin() + end)};
    }

    TLine operator+(const TLine& other) const
    {
        TLine joined = *this;
        joined.Text += other.Text;
        joined.Underlined.insert(joined.Underlined.end(), other.Underlined.begin(), other.Underlined.end());
        return joined;
    }
};

// "&x" underlines x, "&&" is "&"; a lone "&" at the end stays.
TLine StripPrefixes(const QString& text, bool process)
{
    if (!process)
        return TLine::Plain(text);
    TLine line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The last character has nothing after it to mark, so a & there is shown. "&File" becomes
        // "File" with F marked; "R&&D" becomes "R&D" with no mark.
        const bool prefix = text[i] == u'&' && i + 1 < text.size();
        if (prefix)
            ++i;
        line.Text += text[i];
        line.Underlined.push_back(prefix && text[i] != u'&');
    }
    return line;
}

// Levels of a right-to-left reading: 1 reads right to left, 2 left to
// right inside it.
constexpr uint8_t lvNeutral = 0, lvRightToLeft = 1, lvLeftToRight = 2;

// Each character's level: right-to-left letters 1; left-to-right letters
// and numbers 2; a mark takes the level of the character it marks; a
// neutral between two sides of the same reading takes theirs (numbers count
// as right to left there, unless a left-to-right letter leads to them) and
// otherwise 1, as does a neutral at either end.
std::vector<uint8_t> ReadingLevels(const QString& text)
{
    const size_t n = size_t(text.size());
    std::vector<uint8_t> level(n, lvNeutral);
    // The reading each character gives its neighbouring neutrals.
    std::vector<uint8_t> side(n, lvNeutral);
    uint8_t lastLetter = lvRightToLeft;
    for (size_t i = 0; i < n; ++i) {
        if (text[qsizetype(i)].isLowSurrogate() && i > 0) {
            level[i] = level[i - 1];
            side[i] = side[i - 1];
            continue;
        }
        const char32_t code = i + 1 < n && text[qsizetype(i)].isHighSurrogate()
                                  ? QChar::surrogateToUcs4(text[qsizetype(i)], text[qsizetype(i) + 1])
                                  : text[qsizetype(i)].unicode();
        switch (QChar::direction(code)) {
        case QChar::DirL:
            level[i] = side[i] = lastLetter = lvLeftToRight;
            break;
        case QChar::DirR:
        case QChar::DirAL:
            level[i] = side[i] = lastLetter = lvRightToLeft;
            break;
        case QChar::DirEN:
            // Digits keep their own order, but the neutrals beside them follow the last letter: in
            // "a 1" the space reads left to right, after a Hebrew letter it reads right to left.
            level[i] = lvLeftToRight;
            side[i] = lastLetter;
            break;
        case QChar::DirAN:
            level[i] = lvLeftToRight;
            side[i] = lvRightToLeft;
            break;
        case QChar::DirNSM:
            if (i > 0) {
                level[i] = level[i - 1];
                side[i] = side[i - 1];
            }
            break;
        default:
            break;
        }
    }
    // The second pass gives each run of neutrals one level, which leaves just levels 1 and 2. In
    // "abc." the full stop has no right neighbour, gets 1, and the line is shown as ".abc".
    for (size_t i = 0; i < n;) {
        if (level[i] != lvNeutral) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < n && level[end] == lvNeutral)
            ++end;
        const uint8_t before = i > 0 ? side[i - 1] : lvRightToLeft;
        const uint8_t after = end < n ? side[end] : lvRightToLeft;
        std::fill(level.begin() + qsizetype(i), level.begin() + qsizetype(end),
                  before == after ? before : lvRightToLeft);
        i = end;
    }
    return level;
}

// The line as a right-to-left reading shows it, from left to right: every
// run at level 2 or above is turned round, then every run at level 1 or
// above (the whole line), so the first character stands at the right and
// left-to-right words keep their spelling; characters read right to left
// show their mirror image ("(" as ")"), surrogate pairs stay whole.
TLine RightToLeftReading(const TLine& line)
{
    const std::vector<uint8_t> level = ReadingLevels(line.Text);
    // order[i] is the source index of the character shown at position i.
    std::vector<size_t> order(level.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // The higher level has to be turned first: a left-to-right word is then turned twice and ends
    // up in its own order, at its mirrored place.
    for (const uint8_t least : {lvLeftToRight, lvRightToLeft})
        for (size_t i = 0; i < order.size();) {
            size_t end = i;
            while (end < order.size() && level[order[end]] >= least)
                ++end;
            std::reverse(order.begin() + qsizetype(i), order.begin() + qsizetype(end));
            i = std::max(end, i + 1);
        }
    // A pair turned round comes back in its own order.
    for (size_t i = 0; i + 1 < order.size(); ++i)
        if (order[i] == order[i + 1] + 1 && line.Text[qsizetype(order[i])].isLowSurrogate())
            std::swap(order[i], order[i + 1]);
    TLine shown;
    for (const size_t at : order) {
        const QChar c = line.Text[qsizetype(at)];
        shown.Text += level[at] == lvRightToLeft && c.hasMirrored() ? c.mirroredChar() : c;
        shown.Underlined.push_back(line.Underlined[at]);
    }
    return shown;
}

bool IsSpace(QChar c)
{
    // Tabs and no-break spaces are not break points; they count as part of a word.
    return c == u' ';
}

// Measures lines with the canvas's font and the tab rule of the format.
class TMeasure {
public:
    // The canvas is asked for widths at each call, so its font must stay the same from layout to
    // drawing. The tab width is at least 1 because Advances divides by it and tabChars may be 0.
    TMeasure(TCanvas& canvas, uint32_t format, int32_t tabChars)
        : FCanvas(canvas), FExpandTabs((format & DT_EXPANDTABS) != 0),
          FTabWidth(std::max(1, tabChars * canvas.GetTextMetrics().tmAveCharWidth))
    {
    }

    std::vector<int32_t> Advances(const QString& text) const
    {
        std::vector<int32_t> advances = FCanvas.TextAdvances(text);
        if (!FExpandTabs)
            return advances;
        int32_t x = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A tab runs to the next stop, counted from the start of the given text: with a tab
            // width of 40 and x = 50 it is (50 / 40 + 1) * 40 - 50 = 30 wide. Standing on a stop
            // already, it takes a full step.
            if (text[i] == u'\t')
                advances[size_t(i)] = (x / FTabWidth + 1) * FTabWidth - x;
            x += advances[size_t(i)];
        }
        return advances;
    }

    int32_t Width(const QString& text) const
    {
        const std::vector<int32_t> advances = Advances(text);
        return std::accumulate(advances.begin(), advances.end(), 0);
    }

    // How many leading characters fit the width (0 when none does).
    qsizetype Fit(const QString& text, int32_t width, int32_t reserve = 0) const
    {
        const std::vector<int32_t> advances = Advances(text);
        int32_t x = reserve;
        qsizetype count = 0;
        for (; count < text.size() && x + advances[size_t(count)] <= width; ++count)
            x += advances[size_t(count)];
        return count;
    }

    bool ExpandTabs() const { return FExpandTabs; }

private:
    TCanvas& FCanvas;
    bool FExpandTabs;
    int32_t FTabWidth;
};

// One paragraph cut into lines at spaces; a word too wide for a line alone
// stays whole, or is cut between characters when breakWords.
void WrapParagraph(const TLine& paragraph, int32_t maxWidth, bool breakWords, const TMeasure& measure,
                   std::vector<TLine>& lines)
{
    const QString& text = paragraph.Text;
    const qsizetype n = text.size();
    qsizetype start = 0;
    // Runs at least once, so an empty paragraph still takes up a line.
    do {
        // fitEnd is the end of the last word that fits, next the place where the following line
        // begins; next stays n when the rest of the paragraph fits.
        qsizetype fitEnd = start, next = n;
        for (qsizetype i = start; i < n;) {
            qsizetype wordStart = i;
            while (wordStart < n && IsSpace(text[wordStart]))
                ++wordStart;
            if (wordStart == n)
                break;
            qsizetype wordEnd = wordStart;
            while (wordEnd < n && !IsSpace(text[wordEnd]))
                ++wordEnd;
            if (measure.Width(text.mid(start, wordEnd - start)) <= maxWidth) {
                fitEnd = i = wordEnd;
                continue;
            }
            // Not even the first word fits. Taking at least one character makes start advance,
            // without which a width below one character would loop for ever.
            if (fitEnd == start)
                fitEnd = breakWords ? start + std::max<qsizetype>(1, measure.Fit(text.mid(start, wordEnd - start), maxWidth))
                                    : wordEnd;
            next = fitEnd;
            break;
        }
        lines.push_back(paragraph.Mid(start, fitEnd - start));
        start = next;
        // Spaces at a break belong to neither line. With 10-pixel characters and a width of 70,
        // "one two three" gives "one two" and "three".
        while (start < n && IsSpace(text[start]))
            ++start;
    } while (start < n);
}

// The line shortened to its longest start that fits with "..." after it;
// at word ends only when atWords.
TLine EndEllipsis(const TLine& line, int32_t maxWidth, const TMeasure& measure, bool atWords)
{
    const int32_t dots = measure.Width(kDots);
    const std::vector<int32_t> advances = measure.Advances(line.Text);
    std::vector<int32_t> ends(advances.size() + 1, 0);
    std::partial_sum(advances.begin(), advances.end(), ends.begin() + 1);
    for (qsizetype length = line.Size(); length > 0; --length) {
        if (atWords && length < line.Size() && !IsSpace(line.Text[length]))
            continue;
        // With 10-pixel characters and a width of 80, "hello world" keeps 5 characters: 50, and 30
        // for the dots.
        if (ends[size_t(length)] + dots <= maxWidth) {
            qsizetype kept = length;
            while (atWords && kept > 0 && IsSpace(line.Text[kept - 1]))
                --kept;
            return line.Mid(0, kept) + TLine::Plain(kDots);
        }
    }
    // Reached when nothing fits beside the dots, which are returned even if they are too wide
    // themselves.
    return TLine::Plain(kDots);
}

// A path keeps its last part ("\file.txt") and as much of its start as fits.
TLine PathEllipsis(const TLine& line, int32_t maxWidth, const TMeasure& measure)
{
    const qsizetype separator = std::max(line.Text.lastIndexOf(u'\\'), line.Text.lastIndexOf(u'/'));
    if (separator < 0)
        return EndEllipsis(line, maxWidth, measure, false);
    // The tail stays whole even where it is too wide, and head is then 0. With 10-pixel characters
    // and a width of 150, the 12 characters of "...\file.txt" leave 30, so "C:\docs\file.txt"
    // becomes "C:\...\file.txt".
    const TLine tail = TLine::Plain(kDots) + line.Mid(separator);
    const qsizetype head = measure.Fit(line.Text.left(separator), maxWidth - measure.Width(tail.Text));
    return line.Mid(0, head) + tail;
}

struct TFormat {
    uint32_t Flags;
    int32_t TabChars;
};

// Without DT_TABSTOP a tab is 8 average characters. With it, a 4 in the tab byte gives TabChars =
// 4, and the byte is cleared so that later tests do not take it for flags.
TFormat Normalized(uint32_t format)
{
    if (!(format & DT_TABSTOP))
        return {format, 8};
    // The tab size takes bits 8-15; the flags there do not apply.
    return {format & ~uint32_t(0xFF00), int32_t((format >> 8) & 0xFF)};
}

std::vector<TLine> LayoutLines(const TLine& text, uint32_t flags, int32_t maxWidth, int32_t maxLines,
                               const TMeasure& measure)
{
    std::vector<TLine> paragraphs;
    if (flags & DT_SINGLELINE)
        paragraphs.push_back(text);
    else
        for (qsizetype start = 0;;) {
            qsizetype end = start;
            while (end < text.Size() && text.Text[end] != u'\r' && text.Text[end] != u'\n')
                ++end;
            paragraphs.push_back(text.Mid(start, end - start));
            if (end == text.Size())
                break;
            // A pair \r\n is one break: in "a\r\nb" end is 1 and start becomes 3.
            start = end + (text.Text[end] == u'\r' && end + 1 < text.Size() && text.Text[end + 1] == u'\n' ? 2 : 1);
        }
    const bool wrap = (flags & DT_WORDBREAK) && !(flags & DT_SINGLELINE);
    std::vector<TLine> lines;
    for (const TLine& paragraph : paragraphs)
        if (wrap)
            WrapParagraph(paragraph, maxWidth, (flags & DT_EDITCONTROL) != 0, measure, lines);
        else
            lines.push_back(paragraph);
    // An edit control shows the lines that fit, the last one ending in "..."
    // when text is left out.
    const bool editEllipsis = wrap && (flags & DT_EDITCONTROL) && (flags & DT_END_ELLIPSIS);
    // The last kept line gets its dots even if it fits, because they stand for the lines below it.
    // One line stays when the rectangle is lower than a line.
    if (editEllipsis && int32_t(lines.size()) > maxLines) {
        lines.resize(size_t(std::max(1, maxLines)));
        lines.back() = EndEllipsis(lines.back(), maxWidth, measure, false);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        TLine& line = lines[i];
        // Path, word and end ellipsis exclude each other in this order. In wrapped text
        // DT_END_ELLIPSIS shortens just the last line, the other two whichever line is too wide.
        if (measure.Width(line.Text) <= maxWidth)
            continue;
        if (flags & DT_PATH_ELLIPSIS)
            line = PathEllipsis(line, maxWidth, measure);
        else if (flags & DT_WORD_ELLIPSIS)
            line = EndEllipsis(line, maxWidth, measure, true);
        else if ((flags & DT_END_ELLIPSIS) && (!wrap || i + 1 == lines.size()))
            line = EndEllipsis(line, maxWidth, measure, false);
    }
    return lines;
}

int32_t FloorHalf(int32_t v)
{
    // Rounds down where plain division would cut towards zero: -3 gives -2, not -1. Centring comes
    // here with a negative number when the text is larger than the rectangle.
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

} // namespace

int32_t DrawText(TCanvas& canvas, const QString& text, TRect& rect, uint32_t format)
{
    const auto [flags, tabChars] = Normalized(format);
    const TTextMetric tm = canvas.GetTextMetrics();
    const int32_t lineHeight = tm.tmHeight + ((flags & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    const TMeasure measure(canvas, flags, tabChars);
    const int32_t maxWidth = rect.Width();
    const std::vector<TLine> lines = LayoutLines(StripPrefixes(text, !(flags & DT_NOPREFIX)), flags, maxWidth,
                                                 lineHeight > 0 ? rect.Height() / lineHeight : 1, measure);
    const int32_t height = int32_t(lines.size()) * lineHeight;
    if (flags & DT_CALCRECT) {
        int32_t widest = 0;
        for (const TLine& line : lines)
            widest = std::max(widest, measure.Width(line.Text));
        rect.Right = rect.Left + widest;
        rect.Bottom = rect.Top + height;
        return height;
    }
    int32_t top = rect.Top;
    const bool placed = (flags & DT_SINGLELINE) && (flags & (DT_VCENTER | DT_BOTTOM));
    if (placed)
        top = (flags & DT_VCENTER) ? rect.Top + FloorHalf(rect.Height() - lineHeight) : rect.Bottom - lineHeight;
    const uint32_t savedAlign = canvas.GetTextAlign();
    // x and y below mean the top left corner of each line, so another alignment is set aside and
    // put back at the end.
    if (savedAlign != (TA_LEFT | TA_TOP))
        canvas.SetTextAlign(TA_LEFT | TA_TOP);
    const bool clip = !(flags & DT_NOCLIP);
    const TTextBar bar = UnderlineBar(*canvas.GetFont()->Instance());
    int32_t y = top;
    for (const TLine& laidOut : lines) {
        // Reordering comes after layout, so lines break in reading order, and widths are taken
        // again because a tab depends on what stands before it.
        const TLine line = (flags & DT_RTLREADING) ? RightToLeftReading(laidOut) : laidOut;
        std::vector<int32_t> advances = measure.Advances(line.Text);
        const int32_t width = std::accumulate(advances.begin(), advances.end(), 0);
        const int32_t x = (flags & DT_CENTER)  ? rect.Left + FloorHalf(maxWidth - width)
                          : (flags & DT_RIGHT) ? rect.Right - width
                                               : rect.Left;
        QString shown = line.Text;
        // One character for one, so advances still matches; the space is drawn with the width of
        // the tab.
        if (measure.ExpandTabs())
            shown.replace(u'\t', u' ');
        if (!(flags & DT_PREFIXONLY))
            canvas.ExtTextOut(x, y, clip ? ETO_CLIPPED : 0, &rect, shown, &advances);
        for (int32_t i = 0, at = x; i < int32_t(line.Size()); at += advances[size_t(i)], ++i) {
            TRect underline{at, y + bar.Top, at + advances[size_t(i)], y + bar.Top + bar.Height};
            if (line.Underlined[size_t(i)] && !(flags & DT_HIDEPREFIX) && (!clip || IntersectRect(underline, underline, rect)))
                canvas.FillSolidRect(underline, canvas.GetTextColor());
        }
        y += lineHeight;
    }
    if (savedAlign != (TA_LEFT | TA_TOP))
        canvas.SetTextAlign(savedAlign);
    // A placed line reports the distance from rect.Top to its lower edge: in a height of 40, a
    // centred line of 16 starts at 12 and gives 28.
    return placed ? top + height - rect.Top : height;
}

namespace {

TTriVertex CaptionVertex(int32_t x, int32_t y, TColor color)
{
    const TColor rgb = ColorToRGB(color);
    // Vertex colours have 16 bits a channel, so the 8-bit value moves to the high byte: 255
    // becomes 65280.
    return {x,
            y,
            static_cast<uint16_t>(GetRValue(rgb) << 8),
            static_cast<uint16_t>(GetGValue(rgb) << 8),
            static_cast<uint16_t>(GetBValue(rgb) << 8),
            0};
}

} // namespace

bool DrawCaption(TCanvas& canvas, const TRect& rect, const QString& text, const TFont* font, uint32_t flags)
{
    if (rect.IsEmpty())
        return false;
    const bool active = (flags & DC_ACTIVE) != 0;
    const TColor face = active ? clActiveCaption : clInactiveCaption;
    if (flags & DC_GRADIENT) {
        const TColor end = active ? clGradientActiveCaption : clGradientInactiveCaption;
        canvas.GradientFill({CaptionVertex(rect.Left, rect.Top, face), CaptionVertex(rect.Right, rect.Bottom, end)},
                            {TGradientRect{0, 1}}, GRADIENT_FILL_RECT_H);
    } else
        canvas.FillSolidRect(rect, face);
    if (!(flags & DC_TEXT) || text.isEmpty())
        return true;
    // The canvas is borrowed: font data and brush style are kept here and put back after the text.
    const TFontData savedFont = canvas.GetFont()->GetData();
    const TBrushStyle savedStyle = canvas.GetBrush()->GetStyle();
    if (font)
        canvas.GetFont()->SetData(font->GetData());
    canvas.GetFont()->SetColor(active ? clCaptionText : clInactiveCaptionText);
    canvas.GetBrush()->SetStyle(bsClear);
    TRect inner(rect.Left + 2, rect.Top, rect.Right - 2, rect.Bottom);
    // DrawText centres vertically just for DT_SINGLELINE, so the two go together; DT_NOPREFIX
    // shows a & in a title as it stands.
    DrawText(canvas, text, inner, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    canvas.GetBrush()->SetStyle(savedStyle);
    canvas.GetFont()->SetData(savedFont);
    return true;
}
