#pragma once
// What the web export places on a page, measured in screen pixels at the
// output scale: positioned pictures and positioned texts. The div creator
// turns each into an absolutely positioned div with its CSS.

#include "platform/graphics/Canvas.h"
#include "report/foundation/ppAttributes.h"

#include <QString>

#include <memory>

class TppXHTMLCSSSheet;
class TppXHTMLLinkCreator;
class TppXMLElementNode;

class TppXHTMLInstruction {
public:
    TppXHTMLInstruction() = default;
    virtual ~TppXHTMLInstruction() = default;
    TppXHTMLInstruction(const TppXHTMLInstruction&) = delete;
    TppXHTMLInstruction& operator=(const TppXHTMLInstruction&) = delete;

    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool AutoSize = false;
    QString ExpansionKey;

    const QString& GetHyperlink() const { return FHyperlink; }
    // A link beginning "www." gets "http://", so browsers leave the site.
    void SetHyperlink(const QString& aValue);
    // The measures, auto-size, hyperlink and expansion key.
    virtual void Assign(const TppXHTMLInstruction& aSource);

private:
    QString FHyperlink;
};

class TppXHTMLInstructionImage : public TppXHTMLInstruction {
public:
    // The picture's file name without folder.
    QString Image;
    void Assign(const TppXHTMLInstruction& aSource) override;
};

class TppXHTMLInstructionText : public TppXHTMLInstruction {
public:
    TppXHTMLInstructionText();

    QString Text;
    TColor BGColor = clNone;
    // Pixels from the instruction's left and top to where the text starts.
    int32_t TextOffset = 0;
    int32_t TextVOffset = 0;

    const TFont& GetFont() const { return FFont; }
    void SetFont(const TFont& aValue);
    const TppBorder& GetBorder() const { return *FBorder; }
    void SetBorder(const TppBorder& aValue);
    void Assign(const TppXHTMLInstruction& aSource) override;

private:
    TFont FFont;
    std::unique_ptr<TppBorder> FBorder;
};

class TppXHTMLInstructionDivCreator {
public:
    explicit TppXHTMLInstructionDivCreator(const TppXHTMLLinkCreator& aLinkCreator)
        : FLinkCreator(aLinkCreator)
    {
    }

    // Without a sheet the font and border declarations go into each div.
    TppXHTMLCSSSheet* CSSSheet = nullptr;
    // Added to every left and top.
    int32_t XOffset = 0;
    int32_t YOffset = 0;

    // A new div for a picture or a text; null for any other instruction.
    std::unique_ptr<TppXMLElementNode> CreateDivElement(const TppXHTMLInstruction& aInstruction,
                                                        int32_t aZIndex) const;

private:
    std::unique_ptr<TppXMLElementNode> CreateImageDiv(const TppXHTMLInstructionImage& aInstruction,
                                                      int32_t aZIndex) const;
    std::unique_ptr<TppXMLElementNode> CreateTextDiv(const TppXHTMLInstructionText& aInstruction,
                                                     int32_t aZIndex) const;

    const TppXHTMLLinkCreator& FLinkCreator;
};
