#pragma once
// Texts reach the web page as real text wherever the browser can show the
// font: the writer lays the text out itself with the measures the report
// used, line by line and, for justified lines, word by word, so the browser
// only places absolutely positioned runs. Rotated text, its background and
// text in a font the style does not trust to the browser become pictures.

#include "report/export/ppXHTMLRenderer.h"

#include <QStringList>

class TppDrawText;
class TppXHTMLRendererGeneric;

class TppXHTMLRendererTextWriter {
public:
    TppXHTMLRendererTextWriter(TppDrawText& aCommand, int32_t aScalePercentage);
    ~TppXHTMLRendererTextWriter();
    TppXHTMLRendererTextWriter(const TppXHTMLRendererTextWriter&) = delete;
    TppXHTMLRendererTextWriter& operator=(const TppXHTMLRendererTextWriter&) = delete;

    // The font height at the scale; -1 rather than 0.
    static int32_t SelectFontHeight(const TppDrawText& aCommand, int32_t aScalePercentage);

    int32_t InstructionCount() const { return static_cast<int32_t>(FInstructions.size()); }
    // None beyond the end.
    TppXHTMLInstructionText* GetXHTMLInstruction(int32_t aIndex) const;
    // The command's font at the scale's height.
    const TFont& GetFont() const { return FFont; }

private:
    int32_t Px(int32_t aMicrons) const;
    int32_t HorizontalPlace(int32_t aWidth) const;
    int32_t VerticalPlace(int32_t aHeight) const;
    int32_t TextWidth(const QString& aText) const;
    TppXHTMLInstructionText& AddInstruction(const QString& aText);
    void LayoutSingle();
    void LayoutLines();
    int32_t LineHeight(int32_t aLineCount) const;
    void AddJustifiedPieces(const TppXHTMLInstructionText& aLine);
    void AddTabPieces(const TppXHTMLInstructionText& aLine);
    TppXHTMLInstructionText& AddPiece(const TppXHTMLInstructionText& aLine, const QString& aText, int32_t aLeft);
    void ApplyBorderInset(TppXHTMLInstructionText& aInstruction) const;

    TppDrawText& FCommand;
    int32_t FScalePercentage;
    TFont FFont;
    std::vector<std::unique_ptr<TppXHTMLInstructionText>> FInstructions;
};

class TppXHTMLRendererText : public TppXHTMLRenderer {
public:
    TppXHTMLRendererText();
    ~TppXHTMLRendererText() override;

    static TClass DrawCommandClass();
    bool DrawCommandsEqual(TppDrawCommand* aStored, TppDrawCommand* aCommand) override;
    // The writer's texts drawn on the text's background.
    QString CreateImageFile(TppDrawCommand* aCommand, const TRect& aRect) override;
    // The union of the writer's pieces.
    TRect CalcDrawRect(TppDrawCommand* aCommand) override;
    void GetInstructionsForDrawCommand(TppDrawCommand* aCommand, TppXHTMLInstructionList& aInstructions) override;

private:
    void AddRotatedText(TppDrawText& aText, TppXHTMLInstructionList& aInstructions);
    void AddTextImage(TppDrawText& aText, TppXHTMLInstructionList& aInstructions);
    void AddHTMLText(TppDrawText& aText, TppXHTMLInstructionList& aInstructions);
    TppXHTMLRendererGeneric& GenericRenderer();

    std::unique_ptr<TppXHTMLRendererTextWriter> FWriter;
    std::unique_ptr<TppXHTMLRendererGeneric> FGenericRenderer;
};
