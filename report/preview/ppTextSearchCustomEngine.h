#pragma once
// A text search engine finds every occurrence of a search text on the pages
// of the report a viewer shows and moves a cursor over them. It takes its
// pages from the continuous viewer's page cache, or behind a single-page
// viewer from the publisher's cache and else from a screen device of its
// own that asks the report for each page, searching while pages are still
// being generated; progress goes to its listeners as ppevSearchPageAdded, and each
// page taken from a cache as ppevDevicePageReceive. It turns the hits of the
// page on screen into highlights drawn where the viewer shows it.
// Engines are found in the registry by their description.

#include "report/foundation/ppComm.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class TCanvas;
class TppDrawCommand;
class TppCustomScreenDevice;
class TppScreenDevice;
class TppPage;
class TppPublisher;
class TppTextSearchDrawCommandHighlighter;
class TppTextSearchOccurrence;
class TppTextSearchSettings;
class TppViewer;

class TppTextSearchCustomEngine : public TppCommunicator {
    VELMIRA_CLASS(TppTextSearchCustomEngine, TppCommunicator)

public:
    explicit TppTextSearchCustomEngine(TComponent* aOwner);
    ~TppTextSearchCustomEngine() override;

    // A viewer or settings object that goes is forgotten.
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;

    TppViewer* GetViewer() const { return FViewer; }
    // Listens to the publisher of the viewer's screen device (a publisher
    // that goes is forgotten) and sizes the page image of the engine's own
    // device to the viewer. ESearchEngineError when that device has no
    // publisher; the viewer stays linked, without one.
    void SetViewer(TppViewer* aViewer);
    TppTextSearchSettings* GetTextSearchSettings() const { return FTextSearchSettings; }
    void SetTextSearchSettings(TppTextSearchSettings* aValue);

    // Searches from StartingPageNo; true when a page with hits was found,
    // and the viewer shows it.
    virtual bool Search(const QString& aSearchText, bool aReset = true) = 0;
    // Searches one page once and adds its hits.
    virtual bool SearchPage(TppPage* aPage, const QString& aSearchText);
    virtual void Reset();
    // Stops every loop at its next test and forgets the results; behind a
    // single-page viewer the publisher's job is cancelled with the engine's
    // own device connected in place of the viewer's, so a search's cancel
    // never ends the viewer's run. ESearchEngineError, once the loops are
    // told, without a publisher.
    void CancelSearch();
    // The pages are other pages now (the report was made again): what was
    // known of them goes. A reset keeps it, so a search begun again after
    // each new increment does not read every earlier page once more.
    void ForgetPagesWithoutHits() { ClearPagesWithoutHits(); }
    // The page that has just arrived, searched where it is rather than read
    // back from the page file; none outside the handling of its arrival.
    void SetArrivedPage(TppPage* aPage) { FArrivedPage = aPage; }

    // Shows the hits of the page on the viewer; the base takes the canvas
    // and scale of the device that shows it.
    virtual void HighlightPage(TppPage* aPage);
    // Frees the highlights, each after leaving its page.
    virtual void EraseHighlights();
    const std::vector<TppDrawCommand*>& GetHighlightDrawCommands() const { return FHighlightDrawCommandList; }

    virtual bool FirstDrawCommand() = 0;
    virtual bool LastDrawCommand() = 0;
    virtual bool NextDrawCommand() = 0;
    virtual bool PriorDrawCommand() = 0;
    virtual void GoToPage(int32_t aPageNo) = 0;
    virtual void ResetSearchIndex(int32_t aIndex) = 0;
    virtual int32_t GetCurrentPageNo() const = 0;
    virtual int32_t GetTotalFound() const = 0;
    virtual int32_t GetCurrentSearchIndex() const = 0;
    // The page to show after a search, -1 for none.
    int32_t GetFirstPageFound() const { return FGotoPageNo; }

    // Searches the pages after the viewer's, up to the first with hits (or
    // the last); the last page with hits seen, 0 for none.
    int32_t NavigateForwardToNextOccurrence(const QString& aSearchText);
    int32_t NavigateForwardToLastOccurrence(const QString& aSearchText);
    // The same from the page given instead of the viewer's: a walk over a
    // range goes on after the page it stopped at.
    int32_t NavigateForwardToNextOccurrence(const QString& aSearchText, int32_t aFromPageNo);

    bool GetAllPagesSearched() const { return FInternalAllPagesSearched; }
    int32_t GetHighestPageNoSearched() const { return FHighestPageNoSearched; }
    bool GetSearchToLastPage() const { return FSearchToLastPage; }
    void SetSearchToLastPage(bool aValue) { FSearchToLastPage = aValue; }
    int32_t GetStartingPageNo() const { return FStartingPageNo; }
    void SetStartingPageNo(int32_t aValue) { FStartingPageNo = aValue; }
    bool GetCancelled() const { return FCancelled; }
    // The device that asks the report for pages behind a single-page viewer
    // (owned by the engine).
    TppScreenDevice* GetOffScreenDevice() const { return FOffScreenDevice.get(); }

protected:
    // The checks every search begins with.
    void PrepareSearch();
    // Sets FGotoPageNo from the pages the viewer makes available; false
    // when cancelled or nothing was found.
    bool SearchAvailablePages();
    // A page searched before without hits for the text and the options in
    // use (another text or option forgets them all).
    bool KnownWithoutHits(int32_t aPageNo, const QString& aSearchText);
    void RememberWithoutHits(int32_t aPageNo) { FPagesWithoutHits.insert(aPageNo); }
    // The first page from aPageNo on that is not known without hits, never
    // past aLimit (nor before aPageNo).
    int32_t FirstPageNotKnownWithoutHits(int32_t aPageNo, int32_t aLimit);
    void SetAllPagesSearched(bool aValue) { FInternalAllPagesSearched = aValue; }
    void SetGotoPageNo(int32_t aValue) { FGotoPageNo = aValue; }
    TCanvas* GetCanvas() const { return FCanvas; }
    const QString& GetSearchText() const { return FSearchText; }
    void SetSearchText(const QString& aValue) { FSearchText = aValue; }
    double GetScaleY() const { return FScaleY; }
    // The highlight of the occurrence over the command, listed here; none
    // when the highlighter changed the command itself (drawn again then).
    TppDrawCommand* CreateHighlightDrawCommand(TppDrawCommand* aDrawCommand, TppTextSearchOccurrence* aOccurrence);
    // The highlighter of the command's class with the engine's options.
    TppTextSearchDrawCommandHighlighter& PreparedHighlighter(const TppDrawCommand& aDrawCommand) const;
    // Puts the highlights on the page and draws them where the viewer shows it.
    void DrawHighlights(TppPage* aPage);
    // The command drawn again on the device that shows its page.
    void DrawOnViewer(TppDrawCommand* aDrawCommand) const;
    bool IsHighlight(const TppDrawCommand* aDrawCommand) const;
    bool ContinuousViewer() const;
    bool CaseSensitive() const;
    bool WholeWord() const;
    bool ShowAll() const;
    // Lets the panel's cancel button and repaints through.
    void ProcessMessages() const;

private:
    void ClearPagesWithoutHits();
    // Listens to this publisher instead of the one before.
    void ListenToPublisher(TppPublisher* aPublisher);
    // The engine's own device draws pages the viewer's size.
    void SizeOffScreenPageImage();
    // The device that shows the pages: the viewer's, the engine's own
    // without a viewer.
    TppCustomScreenDevice* ShowingDevice() const;
    void AssignCanvasScale();
    int32_t SearchCachedPages();
    int32_t SearchScreenCachePages(int32_t aCurrentPageNo);
    // Behind a single-page viewer: from StartingPageNo, the pages the
    // engine's own device asks the report for, up to the first with hits.
    int32_t SearchRequestedPages();
    void RequestAllPages();
    // A search to the last page takes over a report still printing.
    void StopInternalReportPrinting();
    // The engine's device takes the report's pages instead of the single-page
    // viewer's (false) or gives them back (true); nested, the outermost
    // activation gives them back.
    void ActivateScreenDevice(bool aActivate);
    // The engine's device takes the pages for a scope, whatever way it ends.
    class TOffScreenScope {
    public:
        explicit TOffScreenScope(TppTextSearchCustomEngine& aEngine) : FEngine(aEngine)
        {
            FEngine.ActivateScreenDevice(false);
        }
        ~TOffScreenScope() { FEngine.ActivateScreenDevice(true); }
        TOffScreenScope(const TOffScreenScope&) = delete;
        TOffScreenScope& operator=(const TOffScreenScope&) = delete;

    private:
        TppTextSearchCustomEngine& FEngine;
    };
    // The page of that number: the viewer's, a cached one, or one the
    // engine's device asked the report for; none when it was not generated
    // yet.
    TppPage* RequestPage(int32_t aPageNo);
    // Progress for the panel: the page taken to be searched (98, "Page").
    void SendPageReceived(TppPage* aPage);
    int32_t NavigateForward(const QString& aSearchText, bool aStopAtFirstHit, int32_t aStartPageNo);

    bool FCancelled = false;
    bool FInternalAllPagesSearched = false;
    TppViewer* FViewer = nullptr;
    TppPublisher* FPublisher = nullptr;
    int32_t FStartingPageNo = 1;
    bool FSearchToLastPage = false;
    std::unique_ptr<TppPage> FOwnedPage;
    int32_t FHighestPageNoSearched = 0;
    double FScaleY = 1.0;
    QString FSearchText;
    TCanvas* FCanvas = nullptr;
    TppTextSearchSettings* FTextSearchSettings = nullptr;
    int32_t FGotoPageNo = -1;
    std::set<int32_t> FPagesWithoutHits;
    // The text and options FPagesWithoutHits holds for.
    QString FPagesWithoutHitsText;
    int32_t FPagesWithoutHitsOptions = 0;
    // Every walk of a search that goes on as pages arrive begins at the same
    // page: the run of pages known without hits from there is kept, so a
    // walk passes it at once instead of looking each page up again.
    int32_t FKnownRunStart = 0;
    int32_t FKnownRunEnd = -1;
    TppPage* FArrivedPage = nullptr;
    std::unique_ptr<TppScreenDevice> FOffScreenDevice;
    int32_t FScreenDeviceActiveCount = 1;
    // Owned, and freed by a page of the continuous viewer that goes first:
    // each is linked, so the list forgets it then.
    std::vector<TppDrawCommand*> FHighlightDrawCommandList;
};

// While it lives, the engine's walk takes the page that has just arrived as
// it is.
class TppSearchArrivedPage {
public:
    TppSearchArrivedPage(TppTextSearchCustomEngine& aEngine, TppPage* aPage) : FEngine(aEngine)
    {
        FEngine.SetArrivedPage(aPage);
    }
    ~TppSearchArrivedPage() { FEngine.SetArrivedPage(nullptr); }
    TppSearchArrivedPage(const TppSearchArrivedPage&) = delete;
    TppSearchArrivedPage& operator=(const TppSearchArrivedPage&) = delete;

private:
    TppTextSearchCustomEngine& FEngine;
};

// The engine classes by description.
class TppTextSearchEngineRegistry {
public:
    TppTextSearchEngineRegistry() = delete;

    // ESearchError for none; a listed class stays listed once.
    static void Register(TClass aEngineClass, const QString& aDescription);
    static void UnRegister(TClass aEngineClass);
    // The last registered class of exactly that description; none without.
    static TClass GetEngineForDescription(const QString& aDescription);
    static std::vector<QString> GetEngines();
};
