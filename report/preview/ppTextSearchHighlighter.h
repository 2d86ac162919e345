#pragma once
// Highlighters show one found occurrence on the previewed page. A plain
// text gets a new draw text repeating the occurrence's characters in
// highlight colours exactly over them (the engine adds it to the page and
// draws it). A rich text has the occurrence's characters recoloured inside
// its own stream, and the same highlighter later puts the colours back.
// The registry says which highlighter serves which draw-command class, and
// so which commands are searched at all.

#include "platform/core/System.h"
#include "platform/graphics/Colors.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TCanvas;
class TCustomRichEdit;
class TFont;
class TppDrawCommand;
class TppDrawRichText;
class TppDrawText;
class TppTextSearchOccurrence;

class TppTextSearchDrawCommandHighlighter : public TObject {
    VELMIRA_CLASS(TppTextSearchDrawCommandHighlighter, TObject)

public:
    TppTextSearchDrawCommandHighlighter() = default;

    // The highlight to draw over the command, none when the command itself
    // was changed. Checks its arguments only.
    virtual std::unique_ptr<TppDrawCommand> CreateHighlight(TppDrawCommand* aDrawCommand,
                                                            TppTextSearchOccurrence* aOccurrence, TCanvas* aCanvas,
                                                            const QString& aSearchText);
    virtual void EraseHighlight(TppDrawCommand* aDrawCommand, TppTextSearchOccurrence* aOccurrence,
                                TCanvas* aCanvas, const QString& aSearchText);

    double GetScaleX() const { return FScaleX; }
    void SetScaleX(double aValue) { FScaleX = aValue; }
    double GetScaleY() const { return FScaleY; }
    void SetScaleY(double aValue) { FScaleY = aValue; }
    TColor GetColor() const { return FColor; }
    void SetColor(TColor aValue) { FColor = aValue; }
    bool GetCaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool aValue) { FCaseSensitive = aValue; }
    bool GetWholeWord() const { return FWholeWord; }
    void SetWholeWord(bool aValue) { FWholeWord = aValue; }
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool aValue) { FTransparent = aValue; }
    TColor GetTextColor() const { return FTextColor; }
    void SetTextColor(TColor aValue) { FTextColor = aValue; }

protected:
    void CheckArguments(TppDrawCommand* aDrawCommand, TppTextSearchOccurrence* aOccurrence) const;

private:
    double FScaleY = 1.0;
    double FScaleX = 1.0;
    TColor FColor = clHighlight;
    bool FCaseSensitive = false;
    bool FWholeWord = false;
    bool FTransparent = false;
    TColor FTextColor = clHighlightText;
};

// Plain texts: the highlight is a draw text of the occurrence's characters
// as written, placed where they were drawn on the screen device.
class TppTextSearchHighlighter : public TppTextSearchDrawCommandHighlighter {
    VELMIRA_CLASS(TppTextSearchHighlighter, TppTextSearchDrawCommandHighlighter)

public:
    TppTextSearchHighlighter();
    ~TppTextSearchHighlighter() override;

    std::unique_ptr<TppDrawCommand> CreateHighlight(TppDrawCommand* aDrawCommand,
                                                    TppTextSearchOccurrence* aOccurrence, TCanvas* aCanvas,
                                                    const QString& aSearchText) override;

    // Offset and size of the last highlight, thousandths of a millimetre at
    // the page's scale.
    int32_t GetLeftPosition() const { return FLeftPosition; }
    int32_t GetTopPosition() const { return FTopPosition; }
    int32_t GetTextWidth() const { return FTextWidth; }
    int32_t GetTextHeight() const { return FTextHeight; }
    const QString& GetSearchText() const { return FSearchText; }

protected:
    virtual std::unique_ptr<TppDrawText> CreateHighlightDrawText();
    // Finds the next occurrence in aRemaining as the engine did and moves
    // the text up to its last character into aConsumed; aPosition ends on
    // that character's 1-based position in the whole line. 0 for none.
    virtual int32_t FindNextOccurrence(const QString& aSearchText, QString& aRemaining, QString& aConsumed,
                                       int32_t aSearchLength, int32_t& aPosition);

private:
    void SingleLinePosition(TppTextSearchOccurrence& aOccurrence, const QString& aSearchText);
    void MultiLinePosition(TppTextSearchOccurrence& aOccurrence, const QString& aSearchText);
    void CalculateLeftPosition(int32_t aEndPosition, int32_t aLength, const QString& aText);
    void CalculateSize();
    void ScaleToPage(int32_t& aX, int32_t& aY) const;
    void PositionHighlight(TppDrawText& aHighlight) const;
    int32_t WidthInMMThousandths(const QString& aText) const;

    QString FFullLineText;
    TppDrawText* FDrawText = nullptr;
    int32_t FTopPosition = 0;
    int32_t FTextHeight = 0;
    int32_t FTextWidth = 0;
    int32_t FLeftPosition = 0;
    QString FSearchText;
    TCanvas* FCanvas = nullptr;
    std::unique_ptr<TFont> FOriginalDrawCommandFont;
};

class TppTextSearchSelectionHighlighter : public TppTextSearchHighlighter {
    VELMIRA_CLASS(TppTextSearchSelectionHighlighter, TppTextSearchHighlighter)

public:
    TppTextSearchSelectionHighlighter();
};

// Rich texts: recolours the occurrence inside the command's stream and
// records the colours it replaced, so a second call puts them back.
class TppTextSearchRichTextHighlighter : public TppTextSearchDrawCommandHighlighter {
    VELMIRA_CLASS(TppTextSearchRichTextHighlighter, TppTextSearchDrawCommandHighlighter)

public:
    TppTextSearchRichTextHighlighter() = default;

    std::unique_ptr<TppDrawCommand> CreateHighlight(TppDrawCommand* aDrawCommand,
                                                    TppTextSearchOccurrence* aOccurrence, TCanvas* aCanvas,
                                                    const QString& aSearchText) override;
    void EraseHighlight(TppDrawCommand* aDrawCommand, TppTextSearchOccurrence* aOccurrence, TCanvas* aCanvas,
                        const QString& aSearchText) override;

private:
    void ChangeRichTextColors(TppDrawRichText& aDrawCommand, TppTextSearchOccurrence& aOccurrence,
                              const QString& aSearchText, TColor aTextColor, TColor aBackgroundColor);

    TColor FRichBackgroundColor = 6956042;
    TColor FRichTextColor = 15793151;
};

// Which highlighter serves which draw-command class: the most general
// listed ancestor of a command's class, the last of equal entries; one
// highlighter of each class, reused.
class TppTextSearchDrawCommandHighlightRegistry {
public:
    TppTextSearchDrawCommandHighlightRegistry() = delete;

    static void Register(TClass aDrawCommandClass, TClass aDrawCommandHighlighterClass);
    // The first matching pair with that highlighter class; nothing without one.
    static void UnRegister(TClass aDrawCommandClass, TClass aDrawCommandHighlighterClass);
    static bool IsRegistered(TClass aDrawCommandClass);
    // ESearchError for a class nothing serves.
    static TppTextSearchDrawCommandHighlighter& GetHighlighterForDrawCommand(const TppDrawCommand& aDrawCommand);
};

// Plain and rich texts with their highlighters; safe to call again.
void ppRegisterTextSearchHighlighters();
