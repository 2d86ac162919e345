#pragma once
// The rich-text engine: formatting a character range of a rich edit into a
// rectangle of a device, checking how much of a range fits and measuring
// the height a range needs. Rich text is laid out by the page worker and the
// main thread at once, so every operation runs under one process-wide,
// re-entrant lock, and the edit's selection is given back on every path.

#include "platform/ui/RichEdit.h"
#include "report/foundation/ppTypes.h"

#include <cstdint>

class TCanvas;

// A character range: cpMax -1 reaches the end of the text.
struct TCharRange {
    int32_t cpMin = 0;
    int32_t cpMax = -1;
};

// The platform's numbering styles are the report's.
using TppNumberingStyle = TNumberingStyle;

// The report's rich edit.
class TppRichEdit : public TRichEdit {
    VELMIRA_CLASS(TppRichEdit, TRichEdit)

public:
    explicit TppRichEdit(TComponent* aOwner) : TRichEdit(aOwner) {}

    // Chooses the typography options the engine sets before formatting;
    // off at start.
    static void EnableAdvancedTypography(bool aValue);
    static bool AdvancedTypographyEnabled();
};

// Paragraph attributes with justification, line spacing and numbering.
class TppParaAttributes : public TParaAttributes {
    VELMIRA_CLASS(TppParaAttributes, TParaAttributes)

public:
    explicit TppParaAttributes(TCustomRichEdit* aRichEdit) : TParaAttributes(aRichEdit), FRichEdit(aRichEdit) {}

    // From other report paragraph attributes also the text alignment.
    void Assign(TPersistent* aSource) override;

    // 1.5, 2.0, exact twentieths of a point as value / 20, otherwise 1.0;
    // writing sets exact twentieths of Round(value * 20).
    double GetLineSpacing() const;
    void SetLineSpacing(double aValue);
    int32_t GetNumberingStart() const;
    void SetNumberingStart(int32_t aValue);
    TppNumberingStyle GetNumberingStyle() const { return GetNumbering(); }
    // Also numbers from 1.
    void SetNumberingStyle(TppNumberingStyle aValue);
    TppTextAlignment GetTextAlignment() const;
    void SetTextAlignment(TppTextAlignment aValue);

private:
    TCustomRichEdit* FRichEdit;
};

// Allows every change of protected text.
class TppRichEditUtils {
public:
    static TppRichEditUtils& Instance();
    void ProtectChangeHandler(TObject* aSender, int32_t aStartPos, int32_t aEndPos, bool& aAllowChange);
};

class TppRTFEngine {
public:
    // aRect in pixels of aDC, turned into twips by integer division; the
    // text is measured on aFormatDC. The first character that did not fit.
    static int32_t FormatRange(TCustomRichEdit* aRichEdit, TCanvas* aDC, TCanvas* aFormatDC, const TRect& aRect,
                               TCharRange aCharRange, bool aRender);
    static int32_t DrawRichText(TCustomRichEdit* aRichEdit, TCanvas* aDC, TCanvas* aFormatDC, const TRect& aRect,
                                TCharRange aCharRange);
    // Whether the range fits the rectangle; the last character that fits
    // and the height used, in pixels of aDC. A remainder that is a lone
    // line break fits.
    static bool CheckRangeFit(TCustomRichEdit* aRichEdit, TCanvas* aDC, TCharRange aCharRange,
                              const TRect& aDestRect, int32_t& aLastFittedChar, int32_t& aHeightUsed);
    // The height, in pixels of aDC, the range needs in the rectangle.
    static int32_t CalcRangeHeight(TCustomRichEdit* aRichEdit, TCanvas* aDC, TCharRange aCharRange,
                                   const TRect& aDestRect);
    // Gives the selection the background colour and answers the previous
    // one; aUseResult goes off when that answer is only a guess.
    static TColor ChangeBackgroundColor(TCustomRichEdit* aRichEdit, TColor aNewColor, bool& aUseResult);

private:
    static int32_t CalcSmallRangeHeight(TCustomRichEdit* aRichEdit, TCanvas* aDC, TCharRange aCharRange);
};

// A new rich edit whose protected text may always change.
TppRichEdit* ppCreateRichEdit(TComponent* aOwner);
// The same, hidden, without parent, at -1500, -1500.
TppRichEdit* ppCreateOffscreenRichEdit(TComponent* aOwner);
TRichEditStrings* ppGetRichEditLines(TCustomRichEdit* aRichEdit);
// Deletes the empty lines of the edit.
void ppRemoveRichEditEmptyLines(TCustomRichEdit* aRichEdit);
