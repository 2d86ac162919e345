#pragma once
// The engine the preview's search panel uses: the standard engine's draw
// texts plus rich texts, whose hits the rich edit's own range find gives
// within the part of the text each rich-text command shows.

#include "report/preview/ppTextSearchEngine.h"

class TppDrawRichText;
class TppRichEdit;

class TppTextSearchRichTextEngine : public TppTextSearchEngine {
    VELMIRA_CLASS(TppTextSearchRichTextEngine, TppTextSearchEngine)

public:
    explicit TppTextSearchRichTextEngine(TComponent* aOwner);
    ~TppTextSearchRichTextEngine() override;

    static QString Description() { return QStringLiteral("Full Search"); }

    // Also gives the rich texts of the page on screen their colours back;
    // one that cannot take them has its page drawn again.
    void EraseHighlights() override;

protected:
    void BeforeMoveBackward() override { EraseCurrentRichTextHighlight(); }
    void BeforeMoveForward() override { EraseCurrentRichTextHighlight(); }
    void BuildSearchOccurrenceList(TppDrawCommand* aDrawCommand, int32_t aIndex, TppTextSearchOccurrenceList& aList,
                                   const QString& aSearchText) override;

private:
    void BuildRichTextSearchOccurrenceList(TppDrawRichText& aDrawCommand, int32_t aIndex,
                                           TppTextSearchOccurrenceList& aList, const QString& aSearchText);
    // Tops spread over the command's height, so sorting keeps them in the
    // order found.
    static void DistributeOccurrenceTops(TppTextSearchOccurrenceList& aList, int32_t aTop, int32_t aHeight);
    TppRichEdit& GetRichEdit();
    void EraseCurrentRichTextHighlight();
    // The rich text under the occurrence on the page on screen, when it
    // carries a highlight; none otherwise.
    TppDrawRichText* HighlightedRichText(const TppTextSearchOccurrence* aOccurrence) const;
    // False when the text could not take its colours back.
    bool EraseRichTextHighlight(TppDrawRichText& aDrawCommand, TppTextSearchOccurrence& aOccurrence);

    std::unique_ptr<TppRichEdit> FRichEdit;
};

// The rich-text engine as "Full Search", the highlighters, the toolbox and
// the preview's search bar;
// safe to call again.
void ppRegisterTextSearchEngines();
