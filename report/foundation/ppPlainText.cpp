/*
 * Breaks plain text into lines that fit a rectangle, and holds the measuring, tab stop,
 * justification and word lookup helpers that go with it. A wrap cleans the text, picks a canvas to
 * measure on, then builds lines from the parser's pieces until the text or the room for lines runs
 * out. The parser's position ties the steps together: it counts the characters taken so far, is
 * put back after a look ahead, and goes back to the caller so that a later call can carry on from
 * there. Text is measured in device pixels but compared with the area in thousandths of a
 * millimetre.
 */
#include "report/foundation/ppPlainText.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>

// ---------------------------------------------------------------------------
// Parser

void TppPlainTextParser::SetCharPos(int32_t aValue)
{
    // A position before the text is its start.
    FCharPos = std::max(aValue, 0);
    // A position equal to the length doesn't count as finished; only one past it does. In a text
    // of 5 characters, position 5 still allows one more read, which comes back empty and sets the
    // flag.
    FAllWordsParsed = FTextLength < FCharPos;
}

void TppPlainTextParser::SetText(const QString& aValue)
{
    // A NUL ends the text for every reader alike: the word reader and the
    // look-ahead must agree on where the text stops, or a wrap never ends.
    const qsizetype nul = aValue.indexOf(QChar(0));
    FText = nul < 0 ? aValue : aValue.left(nul);
    FTextLength = static_cast<int32_t>(FText.size());
    // A new text starts from the beginning, so a saved position has to be set after the text, as
    // PrepareWrap does.
    FCharPos = 0;
    FAllWordsParsed = false;
}

bool TppPlainTextParser::IsParagraphEnd(int32_t aIndex) const
{
    // The marker is two characters, a dollar sign and a pilcrow. Indexes count from 1, so the
    // length check makes sure a second character exists; a dollar sign on its own is ordinary
    // text.
    return CharAt(aIndex) == u'$' && aIndex < FTextLength && CharAt(aIndex + 1) == QChar(0x00B6);
}

bool TppPlainTextParser::EndsWord(int32_t aIndex) const
{
    const QChar c = CharAt(aIndex);
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || IsParagraphEnd(aIndex);
}

// Takes the next piece: a single space or tab, one line end, or a run of other characters. "a  b"
// comes out as four pieces, since spaces aren't gathered. The piece is a view into the parser's
// text, so it must not be used after SetText. An empty piece without a break means the end.
TppPlainTextParser::TWordPiece TppPlainTextParser::ReadPiece()
{
    if (FAllWordsParsed)
        return {};
    ++FCharPos;
    if (FCharPos > FTextLength) {
        FAllWordsParsed = true;
        return {};
    }
    const int32_t start = FCharPos;
    const auto piece = [this, start](bool aBreak) {
        // Both positions count from 1 and the end is included: start 3 with the position at 5
        // gives three characters from offset 2.
        return TWordPiece{QStringView(FText).sliced(start - 1, FCharPos - start + 1), aBreak};
    };
    const QChar c = CharAt(FCharPos);
    if (c == u' ' || c == u'\t')
        return piece(false);
    if (c == u'\r' || c == u'\n') {
        // CR LF is one line end. Read as two, it would put an empty line after each paragraph.
        if (c == u'\r' && FCharPos < FTextLength && CharAt(FCharPos + 1) == u'\n')
            ++FCharPos;
        return piece(true);
    }
    if (IsParagraphEnd(FCharPos)) {
        ++FCharPos;
        return piece(true);
    }
    // Looks one character ahead, so the separator that ends the word is left for the next read.
    while (FCharPos < FTextLength && !EndsWord(FCharPos + 1))
        ++FCharPos;
    const TWordPiece word = piece(false);
    // A word that ends the text leaves the position past it, all read.
    if (FCharPos == FTextLength) {
        // The extra step lets the finished state survive SetCharPos, which works the flag out from
        // the position alone. For "ab" the position becomes 3, and setting 3 again still reads as
        // finished. A space or line end that closes the text makes no such step; the read after it
        // finds the end.
        ++FCharPos;
        FAllWordsParsed = true;
    }
    return word;
}

QString TppPlainTextParser::ReadWord()
{
    const TWordPiece piece = ReadPiece();
    // CR, LF, CR LF and the paragraph marker all come out as the same line end here, so callers
    // needn't tell them apart.
    return piece.Break ? TppTextMarkups::CRLF() : piece.Text.toString();
}

QString TppPlainTextParser::NextWord()
{
    return ReadWord();
}

QString TppPlainTextParser::NextChar()
{
    // Takes exactly one character, so CR and LF come out separately, unlike in ReadPiece. Taking
    // the last character doesn't mark the text as finished; trying to read beyond it does.
    ++FCharPos;
    if (FCharPos > FTextLength) {
        FAllWordsParsed = true;
        return {};
    }
    return QString(CharAt(FCharPos));
}

QString TppPlainTextParser::PeekNextWord()
{
    const int32_t position = FCharPos;
    const QString word = NextWord();
    // Goes through SetCharPos rather than restoring the field, because the read may also have set
    // the finished flag and that has to be undone too.
    SetCharPos(position);
    return word;
}

QString TppPlainTextParser::PeekNextChar()
{
    const int32_t position = FCharPos;
    const QString character = NextChar();
    SetCharPos(position);
    return character;
}

// ---------------------------------------------------------------------------
// Measuring canvas

TppMeasuringCanvas::TppMeasuringCanvas(TppPrinter* aPrinter, TFont* aFont)
{
    QString reason;
    // A printer is used only if its device context can be had. Otherwise measuring falls back to
    // the screen, and the units recorded here tell the wrapper which kind of pixel its widths are
    // in.
    if (aPrinter && aPrinter->CheckDC(reason)) {
        FPrinter = aPrinter;
        FCanvas = aPrinter->GetCanvas();
        FUnits = utPrinterPixels;
    } else {
        // Text is only measured on this bitmap, so one pixel is enough. The object owns it, and
        // the canvas taken from it lasts no longer than the object.
        FBitmap = std::make_unique<TBitmap>(1, 1);
        FCanvas = FBitmap->GetCanvas();
        FUnits = utScreenPixels;
    }
    if (aFont)
        FCanvas->SetFont(aFont);
}

TppMeasuringCanvas::~TppMeasuringCanvas() = default;

// ---------------------------------------------------------------------------
// Wrapper

TppPlainTextWrapper::TppPlainTextWrapper()
    : FWrappedText(std::make_unique<TStrings>()), FTextParser(std::make_unique<TppPlainTextParser>())
{
}

TppPlainTextWrapper::~TppPlainTextWrapper() = default;

void TppPlainTextWrapper::SetTabs(TStrings* aValue)
{
    // The first list that isn't empty is kept and later ones are ignored. With no list the stop
    // count stays 0 in PrepareWrap.
    if (FTabs || !aValue || aValue->GetCount() == 0)
        return;
    FTabs = std::make_unique<TStrings>();
    FTabs->Assign(aValue);
}

void TppPlainTextWrapper::Wrap()
{
    FWrappedText->Clear();
    // The text may carry the markers of an earlier wrap. A soft return straight after a line end
    // is dropped first; left to the last step it would turn into a space at the start of the next
    // line. The character wrap marker is removed outright, while the remaining soft returns become
    // spaces.
    if (FWantReturns) {
        FText.replace(TppTextMarkups::CRLF() + TppTextMarkups::SoftReturn(), TppTextMarkups::CRLF());
        FText.remove(TppTextMarkups::SoftReturnForCharWrap());
        FText.replace(TppTextMarkups::SoftReturn(), TppTextMarkups::Space());
    }
    const TppMeasuringCanvas measuring(FPrinter, FFont);
    // Takes over the printer that was really used, so that the conversions below match the device
    // the text is measured on.
    FPrinter = measuring.Printer();
    FDeviceUnits = measuring.Units();
    PrepareWrap(measuring.Canvas());
    WrapLines();
    // The canvas may belong to the local measuring object, which ends with this method, so the
    // pointer must not outlast it.
    FCanvas = nullptr;
}

// Works out what stays the same for the whole wrap: line height, tab stops, usable width and the
// number of lines. It must run before WrapLines, since the measuring methods rely on the canvas
// set here. Only whole lines count: an area 10000 high with lines of 4200 takes 2.
void TppPlainTextWrapper::PrepareWrap(TCanvas& aCanvas)
{
    FCanvas = &aCanvas;
    // A definition may carry any leading: the sum stays within the integers.
    // The font's height is every text's height: no text need be laid out for it.
    const int64_t height = ppToMMThousandths(static_cast<float>(aCanvas.GetTextMetrics().tmHeight),
                                             FDeviceUnits, pprtVertical, FPrinter);
    FLineHeight = static_cast<int32_t>(std::clamp<int64_t>(height + FLeading, INT32_MIN, INT32_MAX));
    FTabStopCount = 0;
    if (FTabs)
        TppPlainText::ConvertTabStopPos(utPrinterPixels, FTabs.get(), FTabStopArray, FTabStopCount, FPrinter);
    // With auto-size a line may run past the area by three tenths of a space: a space of 1000 adds
    // 300 to the usable width.
    int32_t overhang = 0;
    if (FAutoSize) {
        const int32_t space = ppToMMThousandths(static_cast<float>(aCanvas.TextWidth(TppTextMarkups::Space())),
                                                FDeviceUnits, pprtVertical, FPrinter);
        overhang = ppRoundToInt32(0.3L * space);
    }
    // The order matters: SetText puts the position back to 0, so the starting position has to
    // follow it.
    FTextParser->SetText(FText);
    FTextParser->SetCharPos(FCharPos);
    FMaxLineWidth = 0;
    FWidthAvailable = FAreaAvailable.Right - FAreaAvailable.Left + overhang;
    // A line height of nothing (or less, with a negative leading) puts no
    // limit on the lines rather than dividing by it.
    if (FBottomless || FLineHeight <= 0)
        FMaxLines = INT32_MAX;
    else
        FMaxLines = (FAreaAvailable.Bottom - FAreaAvailable.Top) / FLineHeight;
}

int32_t TppPlainTextWrapper::MeasureWidth(const QString& aText) const
{
    // A tab's width depends on the stops, so text that holds one is measured with them; other text
    // takes the plain measurement.
    return ToLayoutWidth(aText.contains(u'\t')
                             ? TppPlainText::GetTabbedTextWidth(*FCanvas, aText, FTabStopCount, FTabStopArray)
                             : FCanvas->TextWidth(aText));
}

int32_t TppPlainTextWrapper::ToLayoutWidth(int32_t aDeviceWidth) const
{
    return ppToMMThousandths(static_cast<float>(aDeviceWidth), FDeviceUnits, pprtHorizontal, FPrinter);
}

// Tells whether the line still fits with the word added. The line's width is in pixels and is
// updated only on success, so after a refusal it still describes the line without the word.
bool TppPlainTextWrapper::WordFits(QStringView aLine, QStringView aWord, std::optional<int32_t>& aLineWidth) const
{
    // Advances add up, so the line need not be measured again for every
    // word; not so past a tab (its width depends on where it falls) or on a
    // justified canvas (the extra goes to the first breaks of the text).
    const TCanvasState& state = FCanvas->State();
    if (!aLineWidth || aWord.contains(u'\t') || (state.BreakCount > 0 && state.BreakExtra != 0)) {
        // Once emptied, the width stays empty for the rest of the line, and each later word has
        // the whole line measured again.
        aLineWidth.reset();
        return Fits(aLine.toString().append(aWord));
    }
    // The word is measured where it stands in the text, not copied.
    const int32_t width = *aLineWidth + FCanvas->TextWidth(QString::fromRawData(aWord.data(), aWord.size()));
    // The sum stays in pixels and only the total is converted. Converting word by word would add
    // up the rounding of each one.
    if (ToLayoutWidth(width) > FWidthAvailable)
        return false;
    aLineWidth = width;
    return true;
}

void TppPlainTextWrapper::WrapLines()
{
    // An area too low for a single line has a limit of 0: no line is made and nothing is taken
    // from the text.
    while (!FTextParser->GetEndOfText() && FWrappedText->GetCount() < FMaxLines) {
        const int32_t before = FTextParser->GetCharPos();
        const QString line = NextLine();
        // A pass that took nothing from the text would take nothing again.
        if (FTextParser->GetCharPos() <= before)
            break;
        AddLine(line);
    }
    // Where the lines stopped, so that the rest of the text can go on in another area.
    FCharPos = FTextParser->GetCharPos();
}

void TppPlainTextWrapper::AddLine(const QString& aLine)
{
    // Whatever the line gained after its words (a marker, a line end, a
    // character) is measured with it.
    const int32_t width =
        aLine.size() == FMeasuredLength ? ToLayoutWidth(FMeasuredWidth) : MeasureWidth(aLine);
    FMaxLineWidth = std::max(FMaxLineWidth, width);
    FWrappedText->Add(aLine);
}

QString TppPlainTextWrapper::NextLine()
{
    const int32_t position = FTextParser->GetCharPos();
    // Leading spaces may be trimmed only where a line carries on a paragraph; after a line end
    // they are indentation. With "ab" and CR LF taken, the position is 4 and offset 2 holds the
    // CR, so the next line keeps its spaces.
    if (position <= 1) {
        FTrimLeadingSpaces = false;
    } else {
        const QChar before = FTextParser->GetText()[position - 2];
        FTrimLeadingSpaces = before != u'\r' && before != u'\n';
    }
    QString line;
    FMeasuredLength = -1;
    const bool endedByBreak = ReadLineWords(line);
    // Past this point the line stopped because the next word didn't fit.
    if (FTextParser->GetEndOfText() || endedByBreak)
        return line;
    bool brokenInWord = false;
    // Character wrap fills the rest of the line in any case. Without it, a word is cut only if it
    // is wider than the whole area and so would fit on no line. After a space, the space is what
    // comes next, not the word, so an overlong word moves to a new line before it is cut.
    if (FCharWrap) {
        FillLineByChars(line);
    } else if (MeasureWidth(FTextParser->PeekNextWord()) > FWidthAvailable) {
        brokenInWord = true;
        FillLineByChars(line);
    }
    // The marker tells a line cut among its characters, or made by character wrap, from one that
    // ended between words. Wrap treats the two differently when the text comes back.
    if (FWantReturns)
        line += brokenInWord || FCharWrap ? TppTextMarkups::SoftReturnForCharWrap() : TppTextMarkups::SoftReturn();
    return line;
}

void TppPlainTextWrapper::FillLineByChars(QString& aLine)
{
    for (;;) {
        const QString next = FTextParser->PeekNextChar();
        // A line break stays for the next line to read as one.
        if (next.isEmpty() || next == TppTextMarkups::CR() || next == TppTextMarkups::LF())
            break;
        // An empty line takes its first character even if that is too wide. Otherwise an area
        // narrower than one character would take nothing, and WrapLines would stop with text left
        // over.
        if (!aLine.isEmpty() && !Fits(aLine + next))
            break;
        aLine += next;
        FTextParser->NextChar();
    }
    if (FWantReturns && !FTextParser->GetEndOfText())
        aLine += TppTextMarkups::SoftReturn();
}

// Collects whole words into a line and answers whether a line end closed it. On return the parser
// stands after what was taken; a word that didn't fit is left for the next line.
bool TppPlainTextWrapper::ReadLineWords(QString& aLine)
{
    using TWordPiece = TppPlainTextParser::TWordPiece;
    const auto isSpace = [](const TWordPiece& aPiece) { return !aPiece.Break && aPiece.Text == u" "; };
    // A word looked at is read once: taking it moves to where it ended.
    const auto peek = [this](int32_t& aEnd) {
        const int32_t start = FTextParser->GetCharPos();
        const TWordPiece word = FTextParser->ReadPiece();
        aEnd = FTextParser->GetCharPos();
        FTextParser->SetCharPos(start);
        return word;
    };
    // Until its end is known the line is a piece of the text: the words are
    // measured where they stand and the line is copied out once.
    const QString& text = FTextParser->GetText();
    // The position counts the characters taken, so it is also the offset, from 0, of the next one.
    // The line's start and end rest on this.
    const qsizetype leadingStart = FTextParser->GetCharPos();
    int32_t end = 0;
    while (isSpace(peek(end)))
        FTextParser->SetCharPos(end);
    qsizetype lineEnd = FTextParser->GetCharPos();
    // One or two leading spaces are dropped on a carried-on line, but three or more are kept. From
    // offset 10, two spaces move the start to 12, while three leave it at 10.
    const qsizetype lineStart = FTrimLeadingSpaces && lineEnd - leadingStart <= 2 ? lineEnd : leadingStart;
    const auto piece = [&text](qsizetype aStart, qsizetype aEnd) {
        return QStringView(text).sliced(aStart, aEnd - aStart);
    };
    // Leading spaces hold no tab.
    std::optional<int32_t> lineWidth = FCanvas->TextWidth(piece(lineStart, lineEnd).toString());
    // Where the added-up width ends: a space kept before a line break and
    // the paragraph marker come after it and are measured with the line.
    qsizetype measuredEnd = lineEnd;
    QString marker;
    bool endedByBreak = false;
    for (;;) {
        const int32_t wordStart = FTextParser->GetCharPos();
        TWordPiece word = peek(end);
        bool spaceTaken = false;
        // A space is tried together with the piece after it, so a space that no longer has its
        // word beside it doesn't stay at the end of a wrapped line.
        if (isSpace(word)) {
            FTextParser->SetCharPos(end);
            spaceTaken = true;
            word = peek(end);
            // A space before a line break stays on the line.
            if (word.Break)
                lineEnd = wordStart + 1;
        }
        if (word.Text.isEmpty() && !spaceTaken) {
            // Moving past the end marks the text as finished, which is what stops WrapLines.
            FTextParser->SetCharPos(end);
            break;
        }
        if (word.Break) {
            // JustifyText takes this marker out of the words again.
            if (FAlignment == taFullJustified && !FWantReturns)
                marker = TppTextMarkups::EOP();
            FTextParser->SetCharPos(end);
            endedByBreak = true;
            break;
        }
        // The word with the space before it; the text ends at most at its end.
        const qsizetype wordEnd = std::min<qsizetype>(end, text.size());
        if (!WordFits(piece(lineStart, lineEnd), piece(wordStart, wordEnd), lineWidth)) {
            if (spaceTaken)
                FTextParser->SetCharPos(FTextParser->GetCharPos() - 1);
            break;
        }
        lineEnd = wordEnd;
        measuredEnd = wordEnd;
        FTextParser->SetCharPos(end);
    }
    aLine = piece(lineStart, lineEnd).toString() + marker;
    // After a tab there is no running width. The measured length then stays at -1 and AddLine
    // measures the finished line.
    if (lineWidth) {
        FMeasuredWidth = *lineWidth;
        FMeasuredLength = measuredEnd - lineStart;
    }
    if (FWantReturns && endedByBreak)
        aLine += TppTextMarkups::CRLF();
    return endedByBreak;
}

// ---------------------------------------------------------------------------
// Entry points

void TppPlainText::WordWrap(const QString& aText, const TppRect& aRect, TppTextAlignment aTextAlignment,
                            bool aAutoSize, TFont* aFont, bool aCharWrap, int32_t aLeading, TStrings* aTabStops,
                            TObject* aPrinter, int32_t& aCharPos, TStrings* aWrappedText)
{
    TppPlainTextWrapper wrapper;
    wrapper.SetText(aText);
    wrapper.SetAreaAvailable(aRect);
    wrapper.SetAlignment(aTextAlignment);
    wrapper.SetAutoSize(aAutoSize);
    wrapper.SetFont(aFont);
    wrapper.SetCharWrap(aCharWrap);
    wrapper.SetLeading(aLeading);
    wrapper.SetTabs(aTabStops);
    // An object that isn't a printer becomes null here, and the wrap then measures on the screen
    // bitmap.
    wrapper.SetPrinter(dynamic_cast<TppPrinter*>(aPrinter));
    wrapper.SetCharPos(aCharPos);
    wrapper.Wrap();
    // The position goes in and comes out: a caller starts with 0 and passes the result back to
    // wrap the remaining text into the next area.
    aCharPos = wrapper.GetCharPos();
    aWrappedText->Assign(wrapper.GetWrappedText());
}

int32_t TppPlainText::MaxLinesFit(TFont* aFont, int32_t aLeading, int32_t aSpaceAvailable, TObject* aPrinter,
                                  int32_t& aLineHeight)
{
    const TppMeasuringCanvas measuring(dynamic_cast<TppPrinter*>(aPrinter), aFont);
    const IppDeviceResolution* printer = measuring.Printer();
    // The count is worked out in pixels and cut to whole lines: a font 20 high with a leading of 4
    // and a space of 100 gives 100 / 24, so 4 lines.
    int32_t lineHeight = measuring.Canvas().GetTextMetrics().tmHeight;
    if (aLeading != 0)
        lineHeight += static_cast<int32_t>(ppFromMMThousandths(aLeading, utPrinterPixels, pprtVertical, printer));
    const auto space =
        static_cast<int32_t>(ppFromMMThousandths(aSpaceAvailable, utPrinterPixels, pprtVertical, printer));
    aLineHeight = ppToMMThousandths(static_cast<float>(lineHeight), utPrinterPixels, pprtVertical, printer);
    // A negative leading can eat the whole line: count such lines as one
    // pixel high rather than dividing by nothing.
    return space / std::max(lineHeight, 1);
}

void TppPlainText::ConvertTabStopPos(TppUnitType aUnits, TStrings* aTabList, TppTabStopPos& aTabArray,
                                     int32_t& aSize, TObject* aPrinter)
{
    // For units other than pixels the array and the count are left as they were, not cleared.
    if (aUnits != utPrinterPixels && aUnits != utScreenPixels)
        return;
    aSize = 0;
    if (!aTabList)
        return;
    const auto* printer = dynamic_cast<const IppDeviceResolution*>(aPrinter);
    for (int i = 0; i < aTabList->GetCount() && aSize < ppMaxTabStops; ++i) {
        int32_t value = 0;
        // An entry that isn't a number is skipped without leaving a hole: "10", "x", "20" fills
        // the first two places. The stops keep the order of the list.
        if (!ppTryStrToThousandths(aTabList->GetStrings(i), value))
            continue;
        aTabArray[aSize++] = static_cast<int32_t>(ppFromMMThousandths(value, aUnits, pprtHorizontal, printer));
    }
}

int32_t TppPlainText::GetTabbedTextWidth(TCanvas& aCanvas, const QString& aString, int32_t aTabStopCount,
                                         const TppTabStopPos& aTabStopArray)
{
    // Keeps the range copied below within the stops an array may hold, even for a negative or
    // oversized count.
    const int32_t count = std::clamp(aTabStopCount, 0, ppMaxTabStops);
    const std::vector<int32_t> stops(aTabStopArray.begin(), aTabStopArray.begin() + count);
    return aCanvas.GetTabbedTextExtent(aString, stops).cx;
}

namespace {

// The word list's split: runs of control characters and spaces separate the
// words; a text ending in a space ends with an empty word.
void SplitWords(const QString& aText, TStringList& aWords)
{
    aWords.Clear();
    qsizetype i = 0;
    const qsizetype length = aText.size();
    while (i < length && aText[i].unicode() <= 32)
        ++i;
    while (i < length) {
        const qsizetype start = i;
        while (i < length && aText[i].unicode() > 32)
            ++i;
        aWords.Add(aText.mid(start, i - start));
        while (i < length && aText[i].unicode() <= 32)
            ++i;
    }
    // The empty word adds one more gap to the line: "a b " counts as three words, so JustifyText
    // shares the room between two gaps.
    if (!aText.isEmpty() && aText.back() == u' ' && aWords.GetCount() > 0)
        aWords.Add(QString());
}

QString TabsAsSpaces(QString aText)
{
    return aText.replace(u'\t', QString(8, u' '));
}

} // namespace

// Places each word in its own rectangle so that the words span the area. Leading spaces are
// dropped, and each leading tab after them moves the left edge by eight average character widths.
void TppPlainText::JustifyText(TCanvas& aCanvas, const QString& aText, const TRect& aRect, TStringList& aWordList,
                               TppRectArray& aRectArray)
{
    const TTextMetric metrics = aCanvas.GetTextMetrics();
    int32_t left = aRect.Left;
    qsizetype start = 0;
    while (start < aText.size() && aText[start] == u' ')
        ++start;
    while (start < aText.size() && aText[start] == u'\t') {
        left += 8 * metrics.tmAveCharWidth;
        ++start;
    }
    const QString line = aText.mid(start);
    SplitWords(line, aWordList);
    aRectArray.assign(static_cast<size_t>(aWordList.GetCount()), TppRect{});

    const int32_t inkWidth = aCanvas.TextWidth(TabsAsSpaces(StringStrip(line, TppTextMarkups::Space())));
    // One word has no gap, so at least 1 is used to avoid dividing by zero; that gap falls after
    // the word and moves nothing.
    const int32_t gaps = std::max(aWordList.GetCount() - 1, 1);
    // In an area 500 wide, words of 100, 80 and 120 leave 200 for two gaps of 100. They start at
    // 0, 200 and 380, and the last ends at 500. Text wider than the area gives a negative gap,
    // which draws the words together.
    const int32_t gap = ppRoundToInt32(static_cast<long double>(aRect.Right - left - inkWidth) / gaps);
    int32_t x = left;
    for (int i = 0; i < aWordList.GetCount(); ++i) {
        const QString word = StringStrip(TabsAsSpaces(aWordList.GetStrings(i)), TppTextMarkups::EOP());
        // The cleaned word goes back into the list, so that its text matches the width its
        // rectangle was made from.
        aWordList.SetStrings(i, word);
        const int32_t width = aCanvas.TextWidth(word);
        aRectArray[static_cast<size_t>(i)] = {x, aRect.Top, x + width, aRect.Bottom};
        x += width + gap;
    }
}

namespace {

// A space after every character but the last; answers how many it put in.
int32_t SpaceOutChars(QString& aText)
{
    if (aText.size() < 2)
        return 0;
    QString spaced;
    spaced.reserve(aText.size() * 2);
    for (qsizetype i = 0; i < aText.size(); ++i) {
        spaced += aText[i];
        if (i + 1 < aText.size())
            spaced += u' ';
    }
    const auto inserted = static_cast<int32_t>(aText.size() - 1);
    aText = spaced;
    return inserted;
}

} // namespace

// Sets the canvas to stretch the string across the area, and changes the string as well: the
// caller has to draw the one handed back, as the number of breaks was counted in it. The setting
// stays on the canvas afterwards.
void TppPlainText::SetCanvasToJustify(TCanvas& aCanvas, const TRect& aRect, QString& aString,
                                      int32_t aTabStopCount, const TppTabStopPos& aTabStopArray)
{
    if (aString.isEmpty()) {
        aCanvas.SetTextJustification(0, 0);
        return;
    }
    qsizetype first = 0;
    while (first < aString.size() && aString[first] == u' ')
        ++first;
    if (first == aString.size()) {
        aCanvas.SetTextJustification(0, 0);
        return;
    }
    qsizetype last = aString.size() - 1;
    // Needs no lower bound, because a string of nothing but spaces has already returned above.
    while (aString[last] == u' ')
        --last;
    QString inked = aString.mid(first, last - first + 1);
    auto spaces = static_cast<int32_t>(inked.count(u' '));
    // Without a space there is nothing to stretch, so spaces are put between the characters: "abc"
    // becomes "a b c" with 2 breaks.
    if (spaces == 0)
        spaces = SpaceOutChars(inked);
    // Cleared before measuring, or the extra from an earlier line would count towards this one's
    // width.
    aCanvas.SetTextJustification(0, 0);
    const int32_t width = GetTabbedTextWidth(aCanvas, inked, aTabStopCount, aTabStopArray);
    // The room left over is shared among the spaces: an area of 500 and text of 440 with 3 spaces
    // gives 60 in all, 20 for each.
    aCanvas.SetTextJustification(aRect.Right - aRect.Left - width, spaces);
    aString = inked;
}

QString TppPlainText::StringStrip(const QString& aString, const QString& aStripString)
{
    if (aStripString.isEmpty())
        return aString;
    QString result = aString;
    // Removes the string wherever it occurs, not just at the ends: taking spaces out of "a b c"
    // leaves "abc".
    return result.remove(aStripString);
}

bool TppPlainText::IsDelimiter(QChar aChar, const TppAnsiCharSet& aDelimiters)
{
    // The set holds single-byte characters, so a character from 256 up is part of a word whatever
    // the set holds.
    return aChar.unicode() < 256 &&
           std::find(aDelimiters.begin(), aDelimiters.end(), aChar.unicode()) != aDelimiters.end();
}

int32_t TppPlainText::WordCount(const QString& aString)
{
    return WordCountByDelimiter(aString, {u' '});
}

int32_t TppPlainText::WordCountByDelimiter(const QString& aString, const TppAnsiCharSet& aDelimiters)
{
    int32_t count = 0;
    bool inWord = false;
    for (const QChar c : aString) {
        const bool delimiter = IsDelimiter(c, aDelimiters);
        // A word is counted where it starts, so runs of delimiters and those at either end add
        // nothing: ",,a,b," split at commas has 2 words.
        if (!delimiter && !inWord)
            ++count;
        inWord = !delimiter;
    }
    return count;
}

QString TppPlainText::WordByIndex(const QString& aString, int32_t aIndex)
{
    return WordByIndexByDelimiter(aString, aIndex, {u' '});
}

QString TppPlainText::WordByIndexByDelimiter(const QString& aString, int32_t aIndex,
                                             const TppAnsiCharSet& aDelimiters)
{
    // Words and positions count from 1, with 0 for no such word. In "ab cd", word 2 is at position
    // 4, which is offset 3, and the scan for its end stops at 5, giving "cd".
    const int32_t position = WordPosition(aIndex, aString, aDelimiters);
    if (position == 0)
        return {};
    qsizetype end = position - 1;
    while (end < aString.size() && !IsDelimiter(aString[end], aDelimiters))
        ++end;
    return aString.mid(position - 1, end - (position - 1));
}

int32_t TppPlainText::WordPosition(int32_t aWordIndex, const QString& aString, const TppAnsiCharSet& aDelimiters)
{
    int32_t count = 0;
    bool inWord = false;
    for (qsizetype i = 0; i < aString.size(); ++i) {
        const bool delimiter = IsDelimiter(aString[i], aDelimiters);
        // The count goes up only at the start of a word, because the checks before it cut the test
        // short elsewhere. An index of 0 or less therefore matches no word and ends in the 0
        // below.
        if (!delimiter && !inWord && ++count == aWordIndex)
            return static_cast<int32_t>(i + 1);
        inWord = !delimiter;
    }
    return 0;
}

VELMIRA_CLASS_INFO(TppPlainTextParser, table) {}
VELMIRA_CLASS_INFO(TppPlainTextWrapper, table) {}
