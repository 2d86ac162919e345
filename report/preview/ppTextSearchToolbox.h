#pragma once
// The text primitives of the preview's text search: finding a search text in
// one line (plainly or as a whole word, with or without case), the pitch of
// a drawn text's lines, the width of a piece of text, the rich edit's range
// find and replacing a text. The engines find occurrences with them and the
// highlighters find the same occurrences again to place a highlight, so both
// must go through the one toolbox the registry hands out.
//
// Case-insensitive matching folds each UTF-16 unit on its own (a surrogate
// pair as one), so a folded text is exactly as long as the original: "ß" or
// a ligature never moves a position found in the folded text off the
// original's characters.

#include "platform/core/System.h"
#include "platform/ui/RichEdit.h"
#include "report/foundation/ppTypes.h"

#include <QString>

#include <cstdint>

class TCanvas;
class TCustomRichEdit;
class TStringList;
class TppDrawText;

// The search family: engines, highlighters and the preview's search panel
// each raise their own.
VELMIRA_EXCEPTION(ESearchEngineError, ESearchError);
VELMIRA_EXCEPTION(ESearchHighlightError, ESearchError);
VELMIRA_EXCEPTION(ESearchPreviewError, ESearchError);
VELMIRA_EXCEPTION(ERichTextHighlightError, ESearchError);

class TppTextSearchToolbox : public TObject {
    VELMIRA_CLASS(TppTextSearchToolbox, TObject)

public:
    TppTextSearchToolbox() = default;

    // Clears the list and adds the 30 marks that bound a whole word.
    virtual void PopulateGrammaticalMarksList(TStringList& aGrammaticalMarks) const;
    // The line pitch of the text in thousandths of a millimetre, measured on
    // the canvas with the font scaled by aScaleY; a drawn line height within
    // 10 % of the font's pitch wins over it.
    virtual int32_t CalculateLineHeight(TppDrawText& aDrawText, TCanvas* aCanvas, double aScaleY) const;
    // Pixels, tabs at the default positions.
    virtual int32_t CalculateTextWidth(const QString& aText, TCanvas& aCanvas) const;
    // The 1-based position of the first match in the line, 0 for none (also
    // for an empty search text); aPosition receives the same.
    virtual int32_t SearchLine(const QString& aFullText, const QString& aSearchText, bool aCaseSensitive,
                               bool aWholeWord, int32_t& aPosition) const;
    // The rich edit's find over [aStartPos, aStartPos + aLength): the 0-based
    // position of the match, -1 for none.
    virtual int32_t SearchRichText(const TCustomRichEdit& aRichEdit, const QString& aSearchText, int32_t aStartPos,
                                   int32_t aLength, TSearchTypes aOptions) const;
    virtual QString StringReplace(const QString& aFullText, const QString& aSearchText, const QString& aNewPattern,
                                  bool aReplaceAll, bool aIgnoreCase) const;

    // The marks list holds the character.
    static bool IsGrammaticalMark(QChar aChar);
    // Each UTF-16 unit upper-cased on its own; the length never changes.
    static QString FoldCase(const QString& aText);
};

// The one toolbox every search caller goes through.
class TppTextSearchToolboxRegistry {
public:
    TppTextSearchToolboxRegistry() = delete;

    // Replaces any earlier class; it must descend from TppTextSearchToolbox.
    static void Register(TClass aTextSearchToolboxClass);
    // Empties the slot whatever the argument.
    static void UnRegister(TClass aTextSearchToolboxClass);
    // The registered toolbox, TppTextSearchToolbox when none is registered.
    static TppTextSearchToolbox& GetToolboxPlugin();
};

void ppRegisterTextSearchToolbox();
