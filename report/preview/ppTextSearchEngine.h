#pragma once
// The standard engine: searches every draw text of a page line by line
// (wrapped texts over their lines), keeps the hits per page in reading
// order and moves a cursor over them.

#include "report/preview/ppTextSearchCustomEngine.h"
#include "report/preview/ppTextSearchPage.h"

class TppDrawCommand;
class TppDrawText;

using TppTextSearchOccurrenceList = std::vector<std::unique_ptr<TppTextSearchOccurrence>>;

class TppTextSearchEngine : public TppTextSearchCustomEngine {
    VELMIRA_CLASS(TppTextSearchEngine, TppTextSearchCustomEngine)

public:
    explicit TppTextSearchEngine(TComponent* aOwner);
    ~TppTextSearchEngine() override;

    static QString Description() { return QStringLiteral("Standard Search"); }

    bool Search(const QString& aSearchText, bool aReset = true) override;
    // A page already searched answers true and adds nothing.
    bool SearchPage(TppPage* aPage, const QString& aSearchText) override;
    void Reset() override;

    bool FirstDrawCommand() override;
    bool LastDrawCommand() override;
    bool NextDrawCommand() override;
    bool PriorDrawCommand() override;
    void GoToPage(int32_t aPageNo) override;
    void ResetSearchIndex(int32_t aIndex) override;
    int32_t GetCurrentPageNo() const override { return FPageSearchList.CurrentPageNo(); }
    int32_t GetTotalFound() const override { return FPageSearchList.TotalFoundCount(); }
    int32_t GetCurrentSearchIndex() const override { return FPageSearchList.CurrentSearchIndex(); }

    // Without ShowAll the hit under the cursor when it lies on the page,
    // scrolled into view; with ShowAll every hit of the page, the cursor
    // back on its first.
    void HighlightPage(TppPage* aPage) override;

    const TppTextSearchPageList& GetPageSearchList() const { return FPageSearchList; }
    // The occurrence the cursor reached last; none before the first move.
    TppTextSearchOccurrence* GetSearchOccurrence() const { return FSearchOccurrence; }

protected:
    // The occurrences of one command; ESearchEngineError for a command this
    // engine cannot read.
    virtual void BuildSearchOccurrenceList(TppDrawCommand* aDrawCommand, int32_t aIndex,
                                           TppTextSearchOccurrenceList& aList, const QString& aSearchText);
    void BuildLineOccurrenceList(TppDrawText& aDrawText, int32_t aIndex, TppTextSearchOccurrenceList& aList,
                                 const QString& aLine, int32_t aLineNumber, const QString& aSearchText);
    void SendSearchPageAdded();
    // Before the cursor moves back or on (a rich text loses its highlight).
    virtual void BeforeMoveBackward() {}
    virtual void BeforeMoveForward() {}

private:
    void CreateEntirePageHighlights(TppPage& aPage);
    void CreateSingleHighlight(TppPage& aPage);
    TppDrawCommand* SearchedCommand(TppPage& aPage, const TppTextSearchOccurrence& aOccurrence,
                                    const char* aOperation) const;
    void ScrollToHighlight(const TppPage& aPage, const TppDrawCommand& aHighlight) const;
    std::unique_ptr<TppTextSearchPage> BuildTextSearchPage(TppPage& aPage, const QString& aSearchText);
    bool Moved(TppTextSearchOccurrence* aOccurrence);

    int32_t FLineHeight = 0;
    TppDrawCommand* FCursorDrawCommand = nullptr;
    TppTextSearchOccurrence* FSearchOccurrence = nullptr;
    TppTextSearchPageList FPageSearchList;
};
