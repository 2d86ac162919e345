/*
 * Lays out ranges of rich text on a canvas, finds how much of a range fits a rectangle and how
 * tall it must be, and adds paragraph, colour and creation helpers around the platform's rich
 * edit. FormatRange is the centre: drawing calls it with rendering on, while the fit check and the
 * height search call it with rendering off and read the position where the text stopped. Fonts are
 * read through the edit's selection, so the measuring code moves that selection and a keeper puts
 * it back. Positions are character indexes and rectangles are device pixels until FormatRange
 * turns them into twips.
 */
#include "report/foundation/ppRTFEngine.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/FontEngine.h"
#include "report/foundation/ppUnits.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace {

// Shared by the whole process and read on each FormatRange call, so a change takes effect at the
// next layout of an edit. It is atomic because the setter does not take the engine lock.
std::atomic<bool> gAdvancedTypography{false};

// One lock for every engine operation; the fit check and the height
// measurement take it again inside.
std::recursive_mutex& EngineLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Gives the edit its selection back however the operation ends.
class TSelectionKeeper {
public:
    explicit TSelectionKeeper(TCustomRichEdit* aRichEdit)
        : FRichEdit(aRichEdit), FStart(aRichEdit->GetSelStart()), FLength(aRichEdit->GetSelLength())
    {
    }
    ~TSelectionKeeper() { Select(FRichEdit, FStart, FLength); }
    TSelectionKeeper(const TSelectionKeeper&) = delete;
    TSelectionKeeper& operator=(const TSelectionKeeper&) = delete;

    static void Select(TCustomRichEdit* aRichEdit, int32_t aStart, int32_t aLength)
    {
        // Start first, then length: the length counts from the start just set.
        aRichEdit->SetSelStart(aStart);
        aRichEdit->SetSelLength(aLength);
    }

private:
    TCustomRichEdit* FRichEdit;
    int32_t FStart;
    int32_t FLength;
};

// A negative cpMax becomes the text length. Other values pass unclamped, so the result can lie
// beyond the text.
int32_t RangeEnd(TCustomRichEdit* aRichEdit, TCharRange aCharRange)
{
    return aCharRange.cpMax < 0 ? aRichEdit->GetTextLength() : aCharRange.cpMax;
}

// The metrics of a character format's font at the device's resolution.
TTextMetric FontMetrics(const TRichCharFormat& aFormat, int32_t aPointSize, int32_t aPixelsPerInch)
{
    TLogFont font;
    font.FaceName = aFormat.FaceName;
    // A negative height asks for the em height rather than the cell height, as in a Windows
    // LOGFONT. 10 points at 96 dpi give 13.33, so -13.
    font.Height = -int32_t(std::lround(std::abs(aPointSize) * double(aPixelsPerInch) / 72.0));
    font.Weight = aFormat.Bold ? FW_BOLD : FW_NORMAL;
    font.Italic = aFormat.Italic;
    font.CharSet = aFormat.CharSet;
    font.PixelsPerInch = aPixelsPerInch;
    return TFontEngine::Font(font)->TextMetric();
}

int32_t PixelsPerInchY(TCanvas* aDC)
{
    return std::max(aDC->GetDeviceCaps(LOGPIXELSY), 1);
}

} // namespace

// ---------------------------------------------------------------------------
// TppRichEdit

VELMIRA_CLASS_INFO(TppRichEdit, table) {}

void TppRichEdit::EnableAdvancedTypography(bool aValue)
{
    gAdvancedTypography = aValue;
}

bool TppRichEdit::AdvancedTypographyEnabled()
{
    return gAdvancedTypography;
}

// ---------------------------------------------------------------------------
// TppParaAttributes

VELMIRA_CLASS_INFO(TppParaAttributes, table) {}

void TppParaAttributes::Assign(TPersistent* aSource)
{
    TParaAttributes::Assign(aSource);
    // The alignment follows the base copy so that justification, which TAlignment cannot express
    // here, carries over. The cast leaves this step out for other source types.
    if (auto* source = dynamic_cast<TppParaAttributes*>(aSource)) {
        SetTextAlignment(source->GetTextAlignment());
    }
}

// The unit depends on the rule: the named rules answer a multiple of a line, the exact rule
// answers points, so 240 twips read as 12.0.
double TppParaAttributes::GetLineSpacing() const
{
    const TRichParaFormat format = FRichEdit->GetSelParaFormat();
    switch (format.LineSpacingRule) {
    case TRichLineSpacing::lsOneAndHalf: return 1.5;
    case TRichLineSpacing::lsDouble: return 2.0;
    case TRichLineSpacing::lsExactly: return format.LineSpacing / 20.0;
    default: return 1.0;
    }
}

void TppParaAttributes::SetLineSpacing(double aValue)
{
    // Points limited to 0 through 1584, which keeps the stored value within 31680 twips; 12.5
    // becomes 250.
    const int32_t twips = ppRoundToInt32(std::clamp(aValue, 0.0, 1584.0) * 20.0L);
    Change([twips](TRichParaFormat& f) {
        f.LineSpacingRule = TRichLineSpacing::lsExactly;
        f.LineSpacing = twips;
    });
}

int32_t TppParaAttributes::GetNumberingStart() const
{
    return FRichEdit->GetSelParaFormat().NumberingStart;
}

void TppParaAttributes::SetNumberingStart(int32_t aValue)
{
    Change([aValue](TRichParaFormat& f) { f.NumberingStart = aValue; });
}

void TppParaAttributes::SetNumberingStyle(TppNumberingStyle aValue)
{
    SetNumbering(aValue);
    // Each change of style restarts at 1, so a different start has to be set after the style.
    SetNumberingStart(1);
}

TppTextAlignment TppParaAttributes::GetTextAlignment() const
{
    switch (FRichEdit->GetSelParaFormat().Alignment) {
    case TRichAlignment::raRight: return taRightJustified;
    case TRichAlignment::raCenter: return taCentered;
    case TRichAlignment::raJustify: return taFullJustified;
    default: return taLeftJustified;
    }
}

void TppParaAttributes::SetTextAlignment(TppTextAlignment aValue)
{
    // Justification is written straight into the paragraph format, and it must leave before the
    // table below, which has no entry for it.
    if (aValue == taFullJustified) {
        Change([](TRichParaFormat& f) { f.Alignment = TRichAlignment::raJustify; });
        return;
    }
    // Indexed by the value of aValue, so the order here must match the order of TppTextAlignment.
    static const TAlignment alignments[] = {taLeftJustify, taRightJustify, taCenter};
    SetAlignment(alignments[size_t(aValue)]);
}

// ---------------------------------------------------------------------------
// TppRichEditUtils

TppRichEditUtils& TppRichEditUtils::Instance()
{
    static TppRichEditUtils utils;
    return utils;
}

void TppRichEditUtils::ProtectChangeHandler(TObject*, int32_t, int32_t, bool& aAllowChange)
{
    aAllowChange = true;
}

// ---------------------------------------------------------------------------
// TppRTFEngine

int32_t TppRTFEngine::FormatRange(TCustomRichEdit* aRichEdit, TCanvas* aDC, TCanvas* aFormatDC, const TRect& aRect,
                                  TCharRange aCharRange, bool aRender)
{
    std::lock_guard<std::recursive_mutex> guard(EngineLock());
    if (TppRichEdit::AdvancedTypographyEnabled()) {
        aRichEdit->SetTypographyOptions(TO_ADVANCEDTYPOGRAPHY, TO_ADVANCEDTYPOGRAPHY);
    } else {
        aRichEdit->SetTypographyOptions(TO_SIMPLELINEBREAK, TO_SIMPLELINEBREAK);
    }
    // At least 1, since both resolutions are divisors in the twips conversion.
    const int32_t dpiX = std::max(aDC->GetDeviceCaps(LOGPIXELSX), 1);
    const int32_t dpiY = std::max(aDC->GetDeviceCaps(LOGPIXELSY), 1);
    // The product is formed in 64 bits because 32 would overflow above 1491308 pixels. At 96 dpi
    // 100 pixels are 1500 twips; at 600 dpi 7 pixels are 16.8, cut to 16.
    const auto twips = [](int32_t value, int32_t dpi) { return int32_t(int64_t(value) * 1440 / dpi); };
    const TRect rect{twips(aRect.Left, dpiX), twips(aRect.Top, dpiY), twips(aRect.Right, dpiX),
                     twips(aRect.Bottom, dpiY)};
    const int32_t mapMode = aDC->SetMapMode(MM_TEXT);
    // Puts the caller's mapping mode back on return and also when the layout throws.
    struct TRestore {
        TCanvas* DC;
        int32_t Mode;
        ~TRestore() { DC->SetMapMode(Mode); }
    } restore{aDC, mapMode};
    return aRichEdit->FormatRange(TRichFormatRange{aDC, aFormatDC, rect, aCharRange.cpMin, aCharRange.cpMax}, aRender)
        .NextChar;
}

int32_t TppRTFEngine::DrawRichText(TCustomRichEdit* aRichEdit, TCanvas* aDC, TCanvas* aFormatDC, const TRect& aRect,
                                   TCharRange aCharRange)
{
    // Line breaks follow aFormatDC. CheckRangeFit measures with aDC in both roles, so its answer
    // matches the drawing when the same canvas is passed for both here.
    return FormatRange(aRichEdit, aDC, aFormatDC, aRect, aCharRange, true);
}

bool TppRTFEngine::CheckRangeFit(TCustomRichEdit* aRichEdit, TCanvas* aDC, TCharRange aCharRange,
                                 const TRect& aDestRect, int32_t& aLastFittedChar, int32_t& aHeightUsed)
{
    std::lock_guard<std::recursive_mutex> guard(EngineLock());
    const int32_t end = RangeEnd(aRichEdit, aCharRange);
    const int32_t next = FormatRange(aRichEdit, aDC, aDC, aDestRect, aCharRange, false);
    // When the range fits, this stays the position after the last character laid out; the path
    // below lowers it by one.
    aLastFittedChar = next;
    if (next >= end) {
        aHeightUsed = CalcRangeHeight(aRichEdit, aDC, aCharRange, aDestRect);
        return true;
    }
    aLastFittedChar = next - 1;
    // A range that does not fit is taken to use the full height, even when the rest turns out to
    // be a line break and the answer is true.
    aHeightUsed = aDestRect.Bottom - aDestRect.Top;
    TSelectionKeeper keeper(aRichEdit);
    // The selection starts at the last character that fitted, not at the first that did not. With
    // next 101 and end 102 it covers 100 and 101, and a "\r\n" there counts as a fit.
    TSelectionKeeper::Select(aRichEdit, aLastFittedChar, end - aLastFittedChar);
    // Only a rest of one or two characters can be a line break; a long rest
    // is not copied to find out.
    const QString rest = aRichEdit->GetSelLength() <= 2 ? aRichEdit->GetSelText() : QString();
    return rest == QStringLiteral("\r\n") || rest == QStringLiteral("\n") || rest == QStringLiteral("\r");
}

int32_t TppRTFEngine::CalcRangeHeight(TCustomRichEdit* aRichEdit, TCanvas* aDC, TCharRange aCharRange,
                                      const TRect& aDestRect)
{
    std::lock_guard<std::recursive_mutex> guard(EngineLock());
    const int32_t ppi = PixelsPerInchY(aDC);
    const int32_t end = RangeEnd(aRichEdit, aCharRange);
    int32_t step = 1;
    int32_t descent = 0;
    {
        // The inner block returns the selection before the search starts; only step and descent
        // leave it.
        TSelectionKeeper keeper(aRichEdit);
        TSelectionKeeper::Select(aRichEdit, aCharRange.cpMin, end - aCharRange.cpMin + 1);
        // The range's last character that is no NUL or line end, read in
        // place rather than copying the selected text.
        const QString& text = aRichEdit->Document().Text();
        int32_t remaining = aRichEdit->GetSelLength();
        const int32_t from = aRichEdit->GetSelStart();
        while (remaining > 0 && (text[from + remaining - 1] == u'\0' || text[from + remaining - 1] == u'\n' ||
                                 text[from + remaining - 1] == u'\r')) {
            --remaining;
        }
        TSelectionKeeper::Select(aRichEdit, remaining == 0 ? 0 : from + remaining - 1, 1);
        const TRichCharFormat format = aRichEdit->GetSelCharFormat();
        const int32_t size = std::max(format.PointSize(), 1);
        descent = FontMetrics(format, size, ppi).tmDescent;
        // A step of 0 would never end the search below.
        step = std::max(ppRoundToInt32(size * static_cast<long double>(ppi) / 72), 1);
    }
    // Halves the height until the interval is no larger than one em of the last visible character.
    // With height 100, step 16 and text needing 40, mid runs 50, 25, 37, 43 and the result is 43
    // plus the descent. The full height itself is not tested, so a range too tall for the
    // rectangle ends at that height plus the descent.
    int32_t lo = 0;
    int32_t hi = aDestRect.Bottom - aDestRect.Top;
    int32_t mid = 0;
    bool fits = true;
    while (true) {
        mid = lo + (hi - lo) / 2;
        TRect rect = aDestRect;
        rect.Bottom = rect.Top + mid;
        fits = FormatRange(aRichEdit, aDC, aDC, rect, aCharRange, false) >= end;
        // Tested after the layout, so that fits belongs to the current mid when the loop ends.
        if (hi - lo <= step) {
            break;
        }
        (fits ? hi : lo) = mid;
    }
    const int32_t height = fits ? mid : hi;
    // At most one em means a single line or a rectangle without height, where the search says too
    // little; the fonts themselves then give the height.
    if (height > step) {
        return height + descent;
    }
    return CalcSmallRangeHeight(aRichEdit, aDC, aCharRange);
}

// A range of one line: the largest font in it, one em and its descent.
int32_t TppRTFEngine::CalcSmallRangeHeight(TCustomRichEdit* aRichEdit, TCanvas* aDC, TCharRange aCharRange)
{
    const int32_t ppi = PixelsPerInchY(aDC);
    // Clamped to the text, since each position is selected in turn.
    const int32_t end = std::min(RangeEnd(aRichEdit, aCharRange), aRichEdit->GetTextLength());
    TSelectionKeeper keeper(aRichEdit);
    TRichCharFormat largest;
    int32_t size = 0;
    // Runs at least once, so an empty range still gets a font and a size of 1 or more. Among equal
    // sizes the first format stays. A largest font of 12 points at 96 dpi gives 16 pixels plus its
    // descent.
    for (int32_t i = aCharRange.cpMin; i < std::max(end, aCharRange.cpMin + 1); ++i) {
        TSelectionKeeper::Select(aRichEdit, i, 1);
        const TRichCharFormat format = aRichEdit->GetSelCharFormat();
        if (std::max(format.PointSize(), 1) > size) {
            size = std::max(format.PointSize(), 1);
            largest = format;
        }
    }
    const TTextMetric metrics = FontMetrics(largest, size, ppi);
    return ppRoundToInt32(size * static_cast<long double>(ppi) / 72 + metrics.tmDescent);
}

TColor TppRTFEngine::ChangeBackgroundColor(TCustomRichEdit* aRichEdit, TColor aNewColor, bool& aUseResult)
{
    std::lock_guard<std::recursive_mutex> guard(EngineLock());
    aUseResult = true;
    const TRichCharFormat format = aRichEdit->GetSelCharFormat();
    TColor previous = format.BackColor;
    // White text is assumed to stand on black, other text on white. The flag stays on for white
    // and black text and goes off for other colours, such as red.
    if (previous == clNone) {
        // No background of its own: guess the one the text shows on.
        const TColor text = ColorToRGB(format.Color);
        if (text == clWhite) {
            previous = clBlack;
        } else {
            previous = clWhite;
            aUseResult = text == clBlack;
        }
    }
    // clNone and clDefault write the previous or guessed colour, so a selection without a
    // background ends up with an explicit one.
    const TColor color = aNewColor == clNone || aNewColor == clDefault ? previous : ColorToRGB(aNewColor);
    aRichEdit->ChangeSelCharFormat([color](TRichCharFormat& f) { f.BackColor = color; });
    return previous;
}

// ---------------------------------------------------------------------------
// Routines

TppRichEdit* ppCreateRichEdit(TComponent* aOwner)
{
    auto* richEdit = new TppRichEdit(aOwner);
    richEdit->OnProtectChange = [](TObject* aSender, int32_t aStart, int32_t aEnd, bool& aAllow) {
        TppRichEditUtils::Instance().ProtectChangeHandler(aSender, aStart, aEnd, aAllow);
    };
    return richEdit;
}

TppRichEdit* ppCreateOffscreenRichEdit(TComponent* aOwner)
{
    TppRichEdit* richEdit = ppCreateRichEdit(aOwner);
    richEdit->SetVisible(false);
    // Moves the edit without changing its size.
    richEdit->SetBounds(-1500, -1500, richEdit->GetWidth(), richEdit->GetHeight());
    return richEdit;
}

TRichEditStrings* ppGetRichEditLines(TCustomRichEdit* aRichEdit)
{
    return aRichEdit->GetLines();
}

void ppRemoveRichEditEmptyLines(TCustomRichEdit* aRichEdit)
{
    TRichEditStrings& lines = *aRichEdit->GetLines();
    // Runs backwards because a deletion shifts the lines after it; going forwards would skip the
    // second of two adjacent empty lines.
    for (int32_t i = lines.GetCount() - 1; i >= 0; --i) {
        const QString line = lines.GetStrings(i);
        // A lone carriage return counts as empty, while a line of spaces stays.
        if (line.isEmpty() || line == QStringLiteral("\r")) {
            lines.Delete(i);
        }
    }
}
