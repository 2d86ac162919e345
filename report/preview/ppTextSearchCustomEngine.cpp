/*
 * Runs a text search over a viewer's report pages and keeps the highlight commands that mark the
 * hits. PrepareSearch has to come first: it clears the cancel flag and takes the publisher and
 * canvas that the page walks rely on. SearchAvailablePages then picks a walk by kind of viewer and
 * cache; the walks hand pages to the virtual SearchPage and leave the page to show in FGotoPageNo.
 * Between pages they let messages through, so a cancel, a closing viewer or a lost publisher can
 * change the shared fields in mid-walk, and the loop conditions test them again. A small registry
 * of engine classes closes the code.
 */
#include "report/preview/ppTextSearchCustomEngine.h"

#include "platform/core/TypInfo.h"
#include "platform/graphics/Bitmap.h"
#include "platform/ui/Forms.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPage.h"
#include "report/model/ppClass.h"
#include "report/preview/ppPageRenderer.h"
#include "report/preview/ppScreenDevice.h"
#include "report/preview/ppScrollableScreenDevice.h"
#include "report/preview/ppTextSearchHighlighter.h"
#include "report/preview/ppTextSearchPage.h"
#include "report/preview/ppTextSearchToolbox.h"
#include "report/preview/ppViewr.h"

#include <algorithm>

VELMIRA_CLASS_INFO(TppTextSearchCustomEngine, table) {}

TppTextSearchCustomEngine::TppTextSearchCustomEngine(TComponent* aOwner)
    : TppCommunicator(aOwner), FOffScreenDevice(std::make_unique<TppScreenDevice>(nullptr))
{
}

TppTextSearchCustomEngine::~TppTextSearchCustomEngine()
{
    // Highlights go first, while FViewer is still set: EraseHighlights needs it to have the pages
    // drawn again without them.
    EraseHighlights();
    SetViewer(nullptr);
    SetTextSearchSettings(nullptr);
}

// Drops the pointer to whatever is being destroyed. The settings and the viewer are recognised by
// their walkie-talkie, since that is the object the engine registered with.
void TppTextSearchCustomEngine::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (aOperation != ppopRemove)
        return;
    // A highlight freed by someone else leaves the list here; otherwise EraseHighlights would
    // delete it a second time.
    std::erase(FHighlightDrawCommandList, aCommunicator);
    if (FTextSearchSettings && aCommunicator == &FTextSearchSettings->GetWalkieTalkie())
        FTextSearchSettings = nullptr;
    else if (aCommunicator == FPublisher)
        FPublisher = nullptr;
    else if (FViewer && aCommunicator == FViewer->GetWalkieTalkie()) {
        FViewer = nullptr;
        // The publisher can outlive the viewer, so the engine signs off from it properly instead
        // of just clearing the pointer.
        ListenToPublisher(nullptr);
        FCanvas = nullptr;
    }
}

void TppTextSearchCustomEngine::SetViewer(TppViewer* aViewer)
{
    // The old viewer is left before the new one is stored, so the engine is never registered with
    // a viewer it no longer points to.
    if (FViewer)
        FViewer->GetWalkieTalkie()->RemoveNotify(this);
    ListenToPublisher(nullptr);
    FViewer = aViewer;
    FCanvas = nullptr;
    if (!FViewer)
        return;
    FViewer->GetWalkieTalkie()->AddNotify(this);
    TppPublisher* publisher = FViewer->GetScreenDevice()->GetPublisher();
    if (!publisher)
        throw ESearchEngineError(QStringLiteral("TppTextSearchCustomEngine.SetViewer: Publisher cannot be nil"));
    ListenToPublisher(publisher);
    // The engine's own device starts unconnected; ActivateScreenDevice connects it when pages are
    // needed from it.
    FOffScreenDevice->SetPublisher(nullptr);
    SizeOffScreenPageImage();
}

// Moves the event registration from the old publisher to the new one. Being given the same
// publisher again changes nothing, so PrepareSearch can call this before each search without
// registering twice.
void TppTextSearchCustomEngine::ListenToPublisher(TppPublisher* aPublisher)
{
    if (aPublisher == FPublisher)
        return;
    if (FPublisher)
        FPublisher->RemoveEventNotify(this);
    FPublisher = aPublisher;
    if (FPublisher)
        FPublisher->AddEventNotify(this);
}

// Needs a viewer: both callers have made sure of one before they come here.
void TppTextSearchCustomEngine::SizeOffScreenPageImage()
{
    FOffScreenDevice->GetPageImage()->SetSize(FViewer->GetWidth(), FViewer->GetHeight());
}

void TppTextSearchCustomEngine::SetTextSearchSettings(TppTextSearchSettings* aValue)
{
    if (FTextSearchSettings)
        FTextSearchSettings->GetWalkieTalkie().RemoveNotify(this);
    FTextSearchSettings = aValue;
    if (FTextSearchSettings)
        FTextSearchSettings->GetWalkieTalkie().AddNotify(this);
}

// Besides answering, this empties the set when the text or an option differs from those it was
// filled for. The options are packed into two bits, case sensitivity as 1 and whole word as 2, so
// both together give 3.
bool TppTextSearchCustomEngine::KnownWithoutHits(int32_t aPageNo, const QString& aSearchText)
{
    // Asked for every page of every walk: compared without building a key.
    const int32_t options = int32_t(CaseSensitive()) | int32_t(WholeWord()) << 1;
    if (options != FPagesWithoutHitsOptions || aSearchText != FPagesWithoutHitsText) {
        ClearPagesWithoutHits();
        FPagesWithoutHitsOptions = options;
        FPagesWithoutHitsText = aSearchText;
    }
    return FPagesWithoutHits.count(aPageNo) > 0;
}

void TppTextSearchCustomEngine::ClearPagesWithoutHits()
{
    FPagesWithoutHits.clear();
    // An end one below the start means an empty run, so the next lookup counts again from the set.
    FKnownRunEnd = FKnownRunStart - 1;
}

// Extends the remembered run as far as the set allows and answers the page after it. With pages 1,
// 2, 3 and 5 known and a start at 1, the run ends at 3 and the answer is 4; under a limit of 3 it
// is 3, so that page is read although it is known.
int32_t TppTextSearchCustomEngine::FirstPageNotKnownWithoutHits(int32_t aPageNo, int32_t aLimit)
{
    // Called for its side effect only: a changed text or option must empty the set and the run
    // before they are used below.
    KnownWithoutHits(aPageNo, FSearchText);
    // Pages are only ever added to the set between clearings, so a run once
    // found stays true.
    if (aPageNo < FKnownRunStart || aPageNo > FKnownRunEnd + 1) {
        // The start lies outside the run and is not the page right after it, so the run says
        // nothing about it and a new, empty one begins here.
        FKnownRunStart = aPageNo;
        FKnownRunEnd = aPageNo - 1;
    }
    while (FPagesWithoutHits.count(FKnownRunEnd + 1) > 0)
        ++FKnownRunEnd;
    return std::max(aPageNo, std::min(FKnownRunEnd + 1, aLimit));
}

bool TppTextSearchCustomEngine::CaseSensitive() const
{
    return FTextSearchSettings && FTextSearchSettings->GetCaseSensitive();
}

bool TppTextSearchCustomEngine::WholeWord() const
{
    return FTextSearchSettings && FTextSearchSettings->GetWholeWord();
}

bool TppTextSearchCustomEngine::ShowAll() const
{
    return FTextSearchSettings && FTextSearchSettings->GetShowAll();
}

void TppTextSearchCustomEngine::ProcessMessages() const
{
    if (TApplication* application = Application())
        application->ProcessMessages();
}

// Has to run before the walks, as nothing else clears FCancelled. The publisher and the size are
// taken again because the viewer's device may have changed either since SetViewer.
void TppTextSearchCustomEngine::PrepareSearch()
{
    FCancelled = false;
    if (!FViewer)
        throw ESearchEngineError(QStringLiteral("TppTextSearchCustomEngine.Search: Must assign a non-nil viewer "
                                                "from the device in order to search."));
    ListenToPublisher(FViewer->GetScreenDevice()->GetPublisher());
    SizeOffScreenPageImage();
    AssignCanvasScale();
}

TppCustomScreenDevice* TppTextSearchCustomEngine::ShowingDevice() const
{
    if (FViewer)
        return FViewer->GetScreenDevice();
    return FOffScreenDevice.get();
}

// Takes the canvas and zoom of the showing device as they are now. It is repeated before each page
// because Reset clears the canvas and the zoom may change between pages.
void TppTextSearchCustomEngine::AssignCanvasScale()
{
    TppCustomScreenDevice* device = ShowingDevice();
    FCanvas = device ? device->GetCanvas() : nullptr;
    if (!FCanvas)
        throw ESearchEngineError(
            QStringLiteral("TppTextSearchCustomEngine.AssignCanvasScale: Must have a non nil canvas."));
    FScaleY = device->GetScale();
}

// The base looks for no text: it refreshes the canvas, notes how far the search has come and
// answers true, which here does not mean a hit.
bool TppTextSearchCustomEngine::SearchPage(TppPage* aPage, const QString&)
{
    AssignCanvasScale();
    FHighestPageNoSearched = std::max(FHighestPageNoSearched, aPage->GetAbsolutePageNo());
    return true;
}

// Behind a single-page viewer the cached pages are searched first and the report is asked only for
// what the cache lacks; a continuous viewer has its own page store walked instead.
bool TppTextSearchCustomEngine::SearchAvailablePages()
{
    if (FViewer->GetSinglePageOnly()) {
        // Held for the whole branch, so the scopes opened inside RequestPage and RequestAllPages
        // nest and do not hand the publisher back to the viewer after each page.
        const TOffScreenScope offScreen(*this);
        if (!FOffScreenDevice->GetPublisher())
            throw ESearchEngineError(QStringLiteral("TppTextSearchEngine.Search: The publisher is nil because the "
                                                    "off screen device has been deactivated."));
        if (FPublisher->GetCachePages() && FPublisher->GetPageCount() >= FStartingPageNo) {
            // A search to the last page needs the whole report, so an incomplete cache has its
            // results dropped and all pages requested before it is walked. The page count is at
            // least the starting page here, so with a start of 1 or more there is a last cached
            // page to look at.
            if (FSearchToLastPage && !FPublisher->GetPage(FPublisher->GetPageCount() - 1)->GetLastPage()) {
                Reset();
                RequestAllPages();
            }
            FGotoPageNo = SearchCachedPages();
            if (FGotoPageNo == -1 && !FInternalAllPagesSearched) {
                // Goes on right after the cache: with 5 cached pages and no hit among them, the
                // requests begin at page 6. The new starting page stays set after the search.
                FStartingPageNo = FPublisher->GetPageCount() + 1;
                FGotoPageNo = SearchRequestedPages();
            }
        } else {
            FGotoPageNo = SearchRequestedPages();
        }
    } else
        FGotoPageNo = SearchScreenCachePages(FViewer->GetAbsolutePageNo());
    if (FCancelled) {
        // After a cancel the page to show is the one already on view, so the viewer does not jump.
        // The viewer itself may have gone while messages were processed.
        FGotoPageNo = FViewer ? FViewer->GetAbsolutePageNo() : -1;
        return false;
    }
    return FGotoPageNo != -1;
}

// Walks the publisher's cache from the starting page and answers the first page with hits, or -1.
// With hits on pages 2 and 4, a cache that holds the last page is walked to its end, while an
// incomplete one is left after page 2; both answer 2.
int32_t TppTextSearchCustomEngine::SearchCachedPages()
{
    if (!FPublisher || !FPublisher->GetCachePages() || FPublisher->GetPageCount() < FStartingPageNo)
        return -1;
    const bool cacheHoldsLastPage = FPublisher->GetPage(FPublisher->GetPageCount() - 1)->GetLastPage();
    // With pages still to come, the first page with hits is enough for now.
    int32_t found = -1;
    bool previousLast = false;
    bool previousHits = false;
    // Page numbers count from 1 and cache indexes from 0. The publisher and its page count are
    // read again each round, since ProcessMessages can change both.
    for (int32_t index = FStartingPageNo - 1; FPublisher && !previousLast && index < FPublisher->GetPageCount() &&
                                              !FCancelled && (cacheHoldsLastPage || !previousHits);
         ++index) {
        TppPage* page = FPublisher->GetPage(index);
        previousHits = SearchPage(page, FSearchText);
        previousLast = page->GetLastPage();
        if (previousHits && found == -1)
            found = page->GetAbsolutePageNo();
        ProcessMessages();
    }
    if (cacheHoldsLastPage)
        FInternalAllPagesSearched = true;
    return found;
}

// Prefers a hit at or after the page shown. With page 5 shown and hits on 2, 4, 7 and 9 the answer
// is 7; with hits on 2 and 4 only, it is 4.
int32_t TppTextSearchCustomEngine::SearchScreenCachePages(int32_t aCurrentPageNo)
{
    if (aCurrentPageNo <= 0)
        return -1;
    int32_t result = -1;
    // While the report is still being generated the walk ends at the first
    // page with hits at or after the one shown, as it does over an
    // incomplete cache: it never chases the pages still arriving, and the
    // rest is searched as the user moves on.
    const bool complete = FViewer->GetScreenDevice()->LastPageGenerated();
    // Pages stored while the walk runs are left to the next walk.
    const int32_t stored = FViewer->GetScreenDevice()->PagesGenerated();
    bool stoppedEarly = false;
    bool lastPage = false;
    for (int32_t pageNo = FStartingPageNo; FViewer && !FCancelled && (complete || pageNo <= stored); ++pageNo) {
        // Pages known without hits are not read from the page files again
        // (never the last one: that one was searched when it arrived).
        const int32_t unknown =
            FirstPageNotKnownWithoutHits(pageNo, FViewer->GetScreenDevice()->PagesGenerated());
        if (unknown > pageNo) {
            // Skipped pages count as searched, so the highest page number stays right without
            // reading them.
            FHighestPageNoSearched = std::max(FHighestPageNoSearched, unknown - 1);
            // The loop's own increment then lands on the unknown page: with pages 1 to 3 known,
            // pageNo becomes 3 here and 4 in the next round.
            pageNo = unknown - 1;
            continue;
        }
        TppPage* page = RequestPage(pageNo);
        if (!page)
            break;
        // Read now because the page may be freed below, before the flag is tested.
        lastPage = page->GetLastPage();
        // The first page with hits at or after the one shown, else the last
        // one before it.
        if (SearchPage(page, FSearchText) && result < aCurrentPageNo)
            result = pageNo;
        // Frees the page read from the store before the next is loaded, so the walk holds one such
        // page at a time.
        FOwnedPage.reset();
        ProcessMessages();
        // Tested before the early stop, so a hit on the very last page still counts as a finished
        // search.
        if (lastPage)
            break;
        stoppedEarly = !complete && result >= aCurrentPageNo;
        if (stoppedEarly)
            break;
    }
    // Running out of stored pages in an unfinished report is not the end: the flag needs a
    // complete report or a last page that was really reached.
    if (FViewer && !stoppedEarly && !FCancelled && (complete || lastPage))
        FInternalAllPagesSearched = true;
    return result;
}

// Asks for one page after another, up to the first with hits, or to the end when FSearchToLastPage
// is set; either way the first page with hits is the answer. A viewer that shows no page yet gives
// -1.
int32_t TppTextSearchCustomEngine::SearchRequestedPages()
{
    if (FSearchToLastPage)
        StopInternalReportPrinting();
    if (FViewer->GetAbsolutePageNo() <= 0)
        return -1;
    int32_t found = -1;
    bool lastPage = false;
    for (int32_t pageNo = FStartingPageNo; !lastPage && (found == -1 || FSearchToLastPage) && !FCancelled && FViewer;
         ++pageNo) {
        TppPage* page = RequestPage(pageNo);
        // Unlike the walk over the viewer's store, a page that does not come is an error here, not
        // the end of the walk.
        if (!page)
            throw ESearchEngineError(
                QStringLiteral("TppTextSearchCustomEngine.SearchRequestedPages: Requested page is nil."));
        if (SearchPage(page, FSearchText) && found == -1)
            found = pageNo;
        lastPage = page->GetLastPage();
        ProcessMessages();
    }
    if (lastPage && !FCancelled)
        FInternalAllPagesSearched = true;
    return found;
}

void TppTextSearchCustomEngine::RequestAllPages()
{
    const TOffScreenScope offScreen(*this);
    if (FSearchToLastPage)
        StopInternalReportPrinting();
    FOffScreenDevice->SetPageSetting(psAll);
    FOffScreenDevice->MakePageRequest();
}

// Clears the printing state of the report's engine. A viewer without a report raises an error,
// while a report that is no TppCustomReport is left alone.
void TppTextSearchCustomEngine::StopInternalReportPrinting()
{
    auto* report = FViewer ? dynamic_cast<TppCustomReport*>(FViewer->GetReport()) : nullptr;
    if (FViewer && !FViewer->GetReport())
        throw ESearchEngineError(QStringLiteral(
            "TppTextSearchCustomEngine.StopInternalReportPrinting: Report cannot be nil on the viewer."));
    if (report && report->GetEngine())
        report->GetEngine()->SetPrinting(false);
}

// Switches which screen device is connected to the publisher. It does nothing for a continuous
// viewer, whose pages come from its own store.
void TppTextSearchCustomEngine::ActivateScreenDevice(bool aActivate)
{
    if (!FViewer || !FViewer->GetSinglePageOnly() || !FPublisher)
        return;
    // The count starts at 1. An outer scope takes it to 0 and a nested one to -1; leaving the
    // nested one gives 0, which keeps the engine's device connected, and only leaving the outer
    // one gives 1 and reconnects the viewer's.
    FScreenDeviceActiveCount += aActivate ? 1 : -1;
    // All screen devices are disconnected first, so just one receives pages; other kinds of device
    // stay. Going backwards keeps the remaining indexes valid when a device leaves the list.
    for (int32_t i = FPublisher->GetDeviceCount() - 1; i >= 0; --i)
        if (TppDevice* device = FPublisher->GetDevice(i); dynamic_cast<TppCustomScreenDevice*>(device))
            device->SetPublisher(nullptr);
    if (FScreenDeviceActiveCount > 0) {
        FViewer->GetScreenDevice()->SetPublisher(FPublisher);
    } else {
        FOffScreenDevice->SetPublisher(FPublisher);
        AssignCanvasScale();
    }
}

// The caller does not own the page. One read from the viewer's store lives in FOwnedPage and is
// gone at the next request, so nothing may be kept from it beyond that.
TppPage* TppTextSearchCustomEngine::RequestPage(int32_t aPageNo)
{
    FOwnedPage.reset();
    if (!FViewer)
        return nullptr;
    if (FViewer->GetSinglePageOnly()) {
        TppPage* current = FViewer->GetCurrentPage();
        // The page on view saves a request, except in a design viewer, where it is passed over.
        if (current && current->GetAbsolutePageNo() == aPageNo && !FViewer->GetDesignViewer())
            return current;
        if (FPublisher && FPublisher->GetCachePages() && aPageNo <= FPublisher->GetPageCount())
            return FPublisher->GetPageFromCache(aPageNo);
        {
            const TOffScreenScope offScreen(*this);
            FOffScreenDevice->SetPageSetting(psSinglePage);
            FOffScreenDevice->SetPageRequested(aPageNo);
            FOffScreenDevice->MakePageRequest();
        }
        TppPage* requested = FOffScreenDevice->GetPage();
        // The device may hold a page of another number than the one asked for; that counts as no
        // page.
        return requested && requested->GetAbsolutePageNo() == aPageNo ? requested : nullptr;
    }
    // The arriving page is used where it is and not put into FOwnedPage, because the engine must
    // not free it.
    if (FArrivedPage && FArrivedPage->GetAbsolutePageNo() == aPageNo) {
        SendPageReceived(FArrivedPage);
        return FArrivedPage;
    }
    {
        // Only the page's text is searched: its outline is left in the file.
        const TppPageOutlineLeftOut withoutOutline;
        FOwnedPage = FViewer->GetScreenDevice()->PageFromCache(aPageNo);
    }
    if (FOwnedPage)
        SendPageReceived(FOwnedPage.get());
    return FOwnedPage.get();
}

void TppTextSearchCustomEngine::SendPageReceived(TppPage* aPage)
{
    // Without a listener the parameter list is not built at all, which matters in a walk over many
    // pages.
    if (!IsActiveNotify(ppevDevicePageReceive))
        return;
    TraParamList params;
    params.AddParam(QStringLiteral("Page"), daObject, false, true, QString(), TppPage::ClassInfo());
    params.CreateValuePointer(0, &aPage);
    SendEventNotify(this, ppevDevicePageReceive, &params);
}

int32_t TppTextSearchCustomEngine::NavigateForwardToNextOccurrence(const QString& aSearchText)
{
    return NavigateForward(aSearchText, true, -1);
}

int32_t TppTextSearchCustomEngine::NavigateForwardToNextOccurrence(const QString& aSearchText, int32_t aFromPageNo)
{
    return NavigateForward(aSearchText, true, aFromPageNo);
}

int32_t TppTextSearchCustomEngine::NavigateForwardToLastOccurrence(const QString& aSearchText)
{
    return NavigateForward(aSearchText, false, -1);
}

// Walks on from the page after the start: from page 5 the first one searched is 6. A negative
// start means the viewer's page. The answer is the last page searched with hits, 0 for none, or
// the start page after a cancel.
int32_t TppTextSearchCustomEngine::NavigateForward(const QString& aSearchText, bool aStopAtFirstHit,
                                                   int32_t aStartPageNo)
{
    if (!FViewer)
        throw ESearchEngineError(QStringLiteral(
            "TppTextSearchCustomEngine.NavigateForward: Cannot request pages when the viewer is nil."));
    const int32_t startPageNo = aStartPageNo < 0 ? FViewer->GetAbsolutePageNo() : aStartPageNo;
    int32_t lastWithHits = 0;
    int32_t pageNo = startPageNo;
    // From page 0 the walk begins with page 1.
    const TppPage* start = pageNo > 0 ? RequestPage(pageNo) : nullptr;
    // There is nothing to walk when the start page is the last or cannot be had. An explicit start
    // of 0 has no page to ask and always walks. The flag is taken now, since the next request may
    // free the start page.
    bool lastPage = aStartPageNo != 0 && (!start || start->GetLastPage());
    while (!lastPage && !FCancelled && FViewer) {
        TppPage* page = RequestPage(++pageNo);
        // Not generated yet: the next increment brings it.
        if (!page)
            break;
        lastPage = page->GetLastPage();
        // Both this result and the last-page flag are taken before the page is freed in the next
        // step.
        const bool hits = SearchPage(page, aSearchText);
        FOwnedPage.reset();
        if (hits) {
            lastWithHits = pageNo;
            if (aStopAtFirstHit)
                break;
        }
        ProcessMessages();
    }
    FOwnedPage.reset();
    return FCancelled ? startPageNo : lastWithHits;
}

void TppTextSearchCustomEngine::CancelSearch()
{
    // Set before anything that can throw, so running loops stop in any case. It stays set until
    // PrepareSearch, and until then NavigateForward gives back its start page without searching.
    FCancelled = true;
    if (!FPublisher)
        throw ESearchEngineError(QStringLiteral(
            "TppTextSearchCustomEngine.CancelSearch: Publisher is nil and cannot cancel the search cleanly."));
    if (FViewer && FViewer->GetSinglePageOnly()) {
        const TOffScreenScope offScreen(*this);
        FPublisher->CancelJob();
    }
    FOffScreenDevice->Cancel();
    Reset();
}

// Drops the results tied to pages on view. The starting page, the page to show and the
// all-searched flag keep their values.
void TppTextSearchCustomEngine::Reset()
{
    FCanvas = nullptr;
    FScaleY = 1.0;
    FHighestPageNoSearched = 0;
    EraseHighlights();
}

// ---------------------------------------------------------------------------
// Highlights

void TppTextSearchCustomEngine::HighlightPage(TppPage*)
{
    AssignCanvasScale();
}

bool TppTextSearchCustomEngine::ContinuousViewer() const
{
    return FViewer && !FViewer->GetSinglePageOnly();
}

// Compares addresses and never looks into the command, so it can also be asked about one that has
// been freed.
bool TppTextSearchCustomEngine::IsHighlight(const TppDrawCommand* aDrawCommand) const
{
    return std::find(FHighlightDrawCommandList.begin(), FHighlightDrawCommandList.end(), aDrawCommand) !=
           FHighlightDrawCommandList.end();
}

// Options and zoom are written on each call, so a change of settings takes effect with the next
// highlight. One zoom serves both directions.
TppTextSearchDrawCommandHighlighter& TppTextSearchCustomEngine::PreparedHighlighter(
    const TppDrawCommand& aDrawCommand) const
{
    TppTextSearchDrawCommandHighlighter& highlighter =
        TppTextSearchDrawCommandHighlightRegistry::GetHighlighterForDrawCommand(aDrawCommand);
    highlighter.SetCaseSensitive(CaseSensitive());
    highlighter.SetWholeWord(WholeWord());
    highlighter.SetScaleX(FScaleY);
    highlighter.SetScaleY(FScaleY);
    return highlighter;
}

void TppTextSearchCustomEngine::DrawOnViewer(TppDrawCommand* aDrawCommand) const
{
    if (TppCustomScreenDevice* device = ShowingDevice())
        device->Draw(aDrawCommand);
}

TppDrawCommand* TppTextSearchCustomEngine::CreateHighlightDrawCommand(TppDrawCommand* aDrawCommand,
                                                                      TppTextSearchOccurrence* aOccurrence)
{
    // Checked first, so a command class without a highlighter gives an error that names the class.
    if (!TppTextSearchDrawCommandHighlightRegistry::IsRegistered(aDrawCommand->ClassType()))
        throw ESearchEngineError(QStringLiteral("TppTextSearchCustomEngine.CreateHighlightDrawCommand: Highlighter "
                                                "class not registered for draw ommand class %1.")
                                     .arg(aDrawCommand->ClassName()));
    TppTextSearchDrawCommandHighlighter& highlighter = PreparedHighlighter(*aDrawCommand);
    // The continuous viewer draws its pages from copies: the command is
    // measured at the zoom here, so the highlight can be placed over it.
    if (ContinuousViewer())
        DrawOnViewer(aDrawCommand);
    std::unique_ptr<TppDrawCommand> highlight;
    try {
        highlight = highlighter.CreateHighlight(aDrawCommand, aOccurrence, FCanvas, FSearchText);
    } catch (const ESearchHighlightError& error) {
        // Passed on as an engine error with the command's class in front of the original message,
        // so callers have one error type to handle for a failed highlight.
        throw ESearchEngineError(QStringLiteral("TppTextSearchCustomEngine.CreateHighlightDrawCommand: Could not "
                                                "create highlight draw command for %1.\r\n")
                                     .arg(aDrawCommand->ClassName()) +
                                 error.Message());
    }
    if (!highlight) {
        DrawOnViewer(aDrawCommand);
        return nullptr;
    }
    TppDrawCommand* listed = highlight.release();
    // From here the list owns the highlight. The link makes Notify take it off the list if its
    // page frees it first.
    listed->AddNotify(this);
    FHighlightDrawCommandList.push_back(listed);
    return listed;
}

// Behind a single-page viewer the highlights are all moved to the given page; in a continuous one
// a highlight that already has a page stays there.
void TppTextSearchCustomEngine::DrawHighlights(TppPage* aPage)
{
    // A copy: a page that frees a highlight meanwhile takes it off the list.
    const std::vector<TppDrawCommand*> highlights = FHighlightDrawCommandList;
    for (TppDrawCommand* highlight : highlights) {
        // The copied pointer may be stale by now; only those still in the engine's own list are
        // touched.
        if (!IsHighlight(highlight))
            continue;
        if (!ContinuousViewer() || !highlight->GetPage())
            highlight->SetPage(aPage);
        DrawOnViewer(highlight);
    }
}

void TppTextSearchCustomEngine::EraseHighlights()
{
    auto* scrollable = FViewer ? dynamic_cast<TppScrollableScreenDevice*>(FViewer->GetScreenDevice()) : nullptr;
    while (!FHighlightDrawCommandList.empty()) {
        TppDrawCommand* highlight = FHighlightDrawCommandList.back();
        // Taken off the list and unlinked before the delete, so its destruction does not come back
        // through Notify.
        FHighlightDrawCommandList.pop_back();
        highlight->RemoveNotify(this);
        // The page must be asked for before the highlight leaves it, as its number tells the
        // renderer which picture to drop.
        if (TppPage* page = highlight->GetPage()) {
            // The continuous viewer keeps pictures of its pages: this one is
            // drawn again without the highlight.
            if (scrollable)
                scrollable->GetPageRenderer()->InvalidatePage(page->GetAbsolutePageNo());
            highlight->SetPage(nullptr);
        }
        delete highlight;
    }
}

// ---------------------------------------------------------------------------
// TppTextSearchEngineRegistry

namespace {

struct TEngineEntry {
    TClass EngineClass;
    QString Description;
};

// Built at the first call, so classes can register during static initialisation, whatever order
// the source files start in.
std::vector<TEngineEntry>& EngineList()
{
    static std::vector<TEngineEntry> list;
    return list;
}

} // namespace

// A class listed already keeps its first description; the new one is ignored.
void TppTextSearchEngineRegistry::Register(TClass aEngineClass, const QString& aDescription)
{
    if (!aEngineClass)
        throw ESearchError(QStringLiteral("TppTextSearchEngineRegistry.Register: Cannot register a nil class"));
    std::vector<TEngineEntry>& list = EngineList();
    if (std::none_of(list.begin(), list.end(),
                     [aEngineClass](const TEngineEntry& entry) { return entry.EngineClass == aEngineClass; }))
        list.push_back({aEngineClass, aDescription});
}

// Removing a class that is not listed changes nothing; a null class is an error, as in Register.
void TppTextSearchEngineRegistry::UnRegister(TClass aEngineClass)
{
    if (!aEngineClass)
        throw ESearchError(QStringLiteral("TppTextSearchEngineRegistry.UnRegister: Cannot unregister a nil class"));
    std::vector<TEngineEntry>& list = EngineList();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [aEngineClass](const TEngineEntry& entry) { return entry.EngineClass == aEngineClass; }),
               list.end());
}

// Runs through the whole list without stopping, so of two classes sharing a description the later
// one wins. The comparison is exact, including case.
TClass TppTextSearchEngineRegistry::GetEngineForDescription(const QString& aDescription)
{
    TClass found = nullptr;
    for (const TEngineEntry& entry : EngineList())
        if (entry.Description == aDescription)
            found = entry.EngineClass;
    return found;
}

// In order of registration; a description shared by two classes appears twice.
std::vector<QString> TppTextSearchEngineRegistry::GetEngines()
{
    std::vector<QString> descriptions;
    for (const TEngineEntry& entry : EngineList())
        descriptions.push_back(entry.Description);
    return descriptions;
}
