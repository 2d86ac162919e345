/*
 * Finds a text in the draw texts of report pages, keeps the hits page by page and shows them in
 * the viewer. A page handed to SearchPage is read command by command and line by line, and one
 * with hits goes into FPageSearchList, which owns them. The navigation methods move that list's
 * cursor and copy its occurrence into FSearchOccurrence, a borrowed pointer that has to be cleared
 * with the list. HighlightPage works from the same list, so a page must be searched before it can
 * be highlighted; its commands are found again by the index stored in each occurrence.
 */
#include "report/preview/ppTextSearchEngine.h"

#include "platform/core/TypInfo.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppTypes.h"
#include "platform/ui/Forms.h"
#include "report/foundation/ppUnits.h"
#include "report/preview/ppPageControl.h"
#include "report/preview/ppPageGrid.h"
#include "report/preview/ppPageRenderer.h"
#include "report/preview/ppScrollBox.h"
#include "report/preview/ppScrollableScreenDevice.h"
#include "report/preview/ppTextSearchHighlighter.h"
#include "report/preview/ppTextSearchToolbox.h"
#include "report/preview/ppViewr.h"

#include <algorithm>
#include <cmath>

VELMIRA_CLASS_INFO(TppTextSearchEngine, table) {}

TppTextSearchEngine::TppTextSearchEngine(TComponent* aOwner) : TppTextSearchCustomEngine(aOwner) {}

TppTextSearchEngine::~TppTextSearchEngine() = default;

bool TppTextSearchEngine::Search(const QString& aSearchText, bool aReset)
{
    PrepareSearch();
    SetSearchText(aSearchText);
    if (aReset) {
        // The list owns the occurrences, so FSearchOccurrence is cleared along with it. Without
        // aReset both stay, and pages found earlier remain listed.
        FPageSearchList.Reset();
        FSearchOccurrence = nullptr;
        inherited::Reset();
    }
    const bool found = SearchAvailablePages();
    TppViewer* viewer = GetViewer();
    // The viewer moves only when it shows another page than that of the first hit.
    if (found && viewer && viewer->GetAbsolutePageNo() != GetFirstPageFound())
        viewer->GotoPage(GetFirstPageFound());
    return found;
}

bool TppTextSearchEngine::SearchPage(TppPage* aPage, const QString& aSearchText)
{
    SetSearchText(aSearchText);
    if (!aPage)
        throw ESearchEngineError(
            QStringLiteral("TppSearchEngine.Search: Must pass a non-nil page object from page cache."));
    inherited::SearchPage(aPage, aSearchText);
    const int32_t pageNo = aPage->GetAbsolutePageNo();
    // Asking the list first keeps a page from being added twice when it is passed in again.
    if (FPageSearchList.IndexOfPageNumber(pageNo) >= 0)
        return true;
    SetAllPagesSearched(aPage->GetLastPage());
    // A page remembered as having no hits for this text is not read a second time.
    if (KnownWithoutHits(pageNo, aSearchText))
        return false;
    std::unique_ptr<TppTextSearchPage> searchPage = BuildTextSearchPage(*aPage, aSearchText);
    if (!searchPage) {
        // A null page stands for no hits, an unreadable command or a cancelled run. A cancelled
        // run proves nothing about the page, so it is not remembered and a later search reads the
        // page anew.
        if (!GetCancelled())
            RememberWithoutHits(pageNo);
        return false;
    }
    FPageSearchList.AddPage(std::move(searchPage));
    SendSearchPageAdded();
    return true;
}

void TppTextSearchEngine::SendSearchPageAdded()
{
    SendEventNotify(this, ppevSearchPageAdded, nullptr);
}

std::unique_ptr<TppTextSearchPage> TppTextSearchEngine::BuildTextSearchPage(TppPage& aPage,
                                                                            const QString& aSearchText)
{
    std::unique_ptr<TppTextSearchPage> searchPage;
    try {
        // The index counts the skipped commands too, because SearchedCommand later looks a command
        // up by this same number.
        for (int32_t index = 0; index < aPage.GetDrawCommandCount() && !GetCancelled(); ++index) {
            TppDrawCommand* command = aPage.GetDrawCommandForIndex(index);
            // The page on screen may carry highlights: they repeat its words.
            if (IsHighlight(command) ||
                !TppTextSearchDrawCommandHighlightRegistry::IsRegistered(command->ClassType()))
                continue;
            TppTextSearchOccurrenceList found;
            BuildSearchOccurrenceList(command, index, found, aSearchText);
            for (auto& occurrence : found) {
                // The page object is made with its first hit, so a null pointer after the loop
                // means that nothing was found.
                if (!searchPage) {
                    searchPage = std::make_unique<TppTextSearchPage>();
                    SendSearchPageAdded();
                }
                searchPage->AddOccurrence(std::move(occurrence));
                SendSearchPageAdded();
            }
        }
    } catch (const ESearchEngineError&) {
        // A page this engine cannot read counts as a page without hits.
        return nullptr;
    }
    // A cancelled run drops even the hits found so far: a half-read page in the list would pass
    // for a searched one in SearchPage.
    if (GetCancelled() || !searchPage)
        return nullptr;
    searchPage->SetPageNo(aPage.GetAbsolutePageNo());
    // Sorting waits until the commands are read, since their order on the page need not be the
    // reading order.
    searchPage->Sort();
    return searchPage;
}

void TppTextSearchEngine::BuildSearchOccurrenceList(TppDrawCommand* aDrawCommand, int32_t aIndex,
                                                    TppTextSearchOccurrenceList& aList, const QString& aSearchText)
{
    auto* drawText = dynamic_cast<TppDrawText*>(aDrawCommand);
    if (!drawText)
        throw ESearchEngineError(
            QStringLiteral("TppDrawTextSearchEngine.BuildSearchOccurrenceList: The draw command is a %1 not a "
                           "TppDrawText.")
                .arg(aDrawCommand->ClassName()));
    // BuildLineOccurrenceList needs FLineHeight to place its hits, so it is set before either
    // branch below.
    FLineHeight =
        TppTextSearchToolboxRegistry::GetToolboxPlugin().CalculateLineHeight(*drawText, GetCanvas(), GetScaleY());
    if (!drawText->GetIsMultiLine()) {
        BuildLineOccurrenceList(*drawText, aIndex, aList, drawText->GetText(), 1, aSearchText);
        return;
    }
    TStrings* lines = drawText->GetWrappedText();
    for (int32_t line = 0; line < lines->GetCount() && !GetCancelled(); ++line)
        BuildLineOccurrenceList(*drawText, aIndex, aList, lines->GetStrings(line), line + 1, aSearchText);
}

void TppTextSearchEngine::BuildLineOccurrenceList(TppDrawText& aDrawText, int32_t aIndex,
                                                  TppTextSearchOccurrenceList& aList, const QString& aLine,
                                                  int32_t aLineNumber, const QString& aSearchText)
{
    const TppTextSearchToolbox& toolbox = TppTextSearchToolboxRegistry::GetToolboxPlugin();
    QString rest = aLine;
    // SearchLine reports a 1-based position within the rest, and 0 ends the loop. Searching "the"
    // in "the cat, the dog" first gives 1 and cuts 3 characters; in " cat, the dog" it gives 7 and
    // cuts 6 + 3 = 9, which leaves " dog".
    int32_t position = 0;
    // The rest of the line goes on after each occurrence, so occurrences of
    // one line never overlap; the highlighter finds them the same way.
    for (int32_t occurrenceIndex = 1;
         toolbox.SearchLine(rest, aSearchText, CaseSensitive(), WholeWord(), position) > 0 && !GetCancelled();
         ++occurrenceIndex) {
        auto occurrence = std::make_unique<TppTextSearchOccurrence>();
        occurrence->SetDrawCommandIndex(aIndex);
        occurrence->SetOccurrenceIndex(occurrenceIndex);
        occurrence->SetLineNumber(aLineNumber);
        occurrence->SetTop(aDrawText.GetTop() + (aLineNumber - 1) * FLineHeight);
        // This is a rank and not a measured place: the second hit in a text at left 5000 gets
        // 5002, which is enough to keep the hits of one line in order.
        occurrence->SetLeft(aDrawText.GetLeft() + occurrenceIndex);
        aList.push_back(std::move(occurrence));
        rest.remove(0, position - 1 + aSearchText.size());
    }
}

// Goes further than the reset inside Search: the search text, the all-pages flag and the page to
// go to are cleared here as well.
void TppTextSearchEngine::Reset()
{
    inherited::Reset();
    FPageSearchList.Reset();
    SetAllPagesSearched(false);
    SetSearchText(QString());
    FSearchOccurrence = nullptr;
    FCursorDrawCommand = nullptr;
    SetGotoPageNo(-1);
    FLineHeight = 0;
}

// Takes the list's answer as the new cursor and turns it into the result: a null occurrence clears
// the cursor and reports false.
bool TppTextSearchEngine::Moved(TppTextSearchOccurrence* aOccurrence)
{
    FSearchOccurrence = aOccurrence;
    return aOccurrence != nullptr;
}

bool TppTextSearchEngine::FirstDrawCommand()
{
    // The hook runs before the list moves, while FSearchOccurrence still points at the occurrence
    // being left, so an override can take its highlight away.
    BeforeMoveBackward();
    return Moved(FPageSearchList.FirstOccurrence());
}

bool TppTextSearchEngine::LastDrawCommand()
{
    BeforeMoveForward();
    // LastOccurrence is asked only of a list that has pages; an empty list clears the cursor.
    return Moved(FPageSearchList.TextSearchPageCount() > 0 ? FPageSearchList.LastOccurrence() : nullptr);
}

bool TppTextSearchEngine::NextDrawCommand()
{
    BeforeMoveForward();
    return Moved(FPageSearchList.NextOccurrence());
}

bool TppTextSearchEngine::PriorDrawCommand()
{
    BeforeMoveBackward();
    return Moved(FPageSearchList.PriorOccurrence());
}

void TppTextSearchEngine::GoToPage(int32_t aPageNo)
{
    // Going to the page the cursor is already on counts as a move backward.
    if (FPageSearchList.CurrentPageNo() < aPageNo)
        BeforeMoveForward();
    else
        BeforeMoveBackward();
    FPageSearchList.GotoPage(aPageNo);
    // If the list has no current page after the move, the cursor becomes null and
    // CurrentOccurrence is not asked.
    Moved(FPageSearchList.GetCurrentTextSearchPage() ? FPageSearchList.CurrentOccurrence() : nullptr);
}

void TppTextSearchEngine::ResetSearchIndex(int32_t aIndex)
{
    FPageSearchList.ResetSearchIndex(aIndex);
}

// ---------------------------------------------------------------------------
// Highlights

void TppTextSearchEngine::HighlightPage(TppPage* aPage)
{
    inherited::HighlightPage(aPage);
    if (!aPage)
        throw ESearchHighlightError(QStringLiteral(
            "TppSearchPreview.HighlightCurrentDrawCommand: Must have a non nil page object to search within"));
    const int32_t pageNo = aPage->GetAbsolutePageNo();
    if (FPageSearchList.IndexOfPageNumber(pageNo) < 0)
        return;
    // CreateSingleHighlight alone sets this again, so with ShowAll it stays null and nothing is
    // scrolled.
    FCursorDrawCommand = nullptr;
    if (ShowAll()) {
        // The list has to stand on this page first, as CreateEntirePageHighlights takes its hits
        // from the list's current page.
        FPageSearchList.GotoPage(pageNo);
        FSearchOccurrence = FPageSearchList.CurrentOccurrence();
        if (!GetCancelled())
            CreateEntirePageHighlights(*aPage);
    } else if (FPageSearchList.CurrentPageNo() == pageNo && FSearchOccurrence) {
        // Only the hit under the cursor, and only on its own page: the
        // command index of another page's hit means another command here.
        CreateSingleHighlight(*aPage);
    }
    if (!GetCancelled()) {
        DrawHighlights(aPage);
        if (!ShowAll() && FCursorDrawCommand && IsHighlight(FCursorDrawCommand))
            ScrollToHighlight(*aPage, *FCursorDrawCommand);
    }
    // A cancel may arrive while highlights are made or drawn, so it is asked for once more: what
    // was made is erased and no partial set stays behind.
    if (GetCancelled())
        EraseHighlights();
}

TppDrawCommand* TppTextSearchEngine::SearchedCommand(TppPage& aPage, const TppTextSearchOccurrence& aOccurrence,
                                                     const char* aOperation) const
{
    // The index was stored when the page was searched. If the page now has fewer commands, this
    // raises an error instead of reading past the end; aOperation names the caller in the message.
    const int32_t index = aOccurrence.GetDrawCommandIndex();
    if (index < 0 || index >= aPage.GetDrawCommandCount())
        throw ESearchEngineError(QStringLiteral("TppTextSearchEngine.%1: The draw command info list is out of sync "
                                                "with the current viewer's page.")
                                     .arg(QLatin1String(aOperation)));
    return aPage.GetDrawCommandForIndex(index);
}

void TppTextSearchEngine::CreateEntirePageHighlights(TppPage& aPage)
{
    const TppTextSearchPage* searchPage = FPageSearchList.GetCurrentTextSearchPage();
    const int32_t count = searchPage ? searchPage->OccurrenceCount() : 0;
    for (int32_t index = 0; index < count && !GetCancelled(); ++index) {
        TppTextSearchOccurrence* occurrence = searchPage->GetOccurrenceForIndex(index);
        CreateHighlightDrawCommand(SearchedCommand(aPage, *occurrence, "CreateEntirePageHighlights"), occurrence);
        // Lets waiting messages run between two hits, which gives a cancel the chance to end the
        // loop.
        ProcessMessages();
    }
}

void TppTextSearchEngine::CreateSingleHighlight(TppPage& aPage)
{
    // SearchedCommand would reject -1 too, but as a page out of sync; this check reports the
    // unassigned index by name.
    if (FSearchOccurrence->GetDrawCommandIndex() == -1)
        throw ESearchEngineError(QStringLiteral(
            "TppTextSearchEngine.CreateSingleHighlight: SearchOccurrence.DrawCommandIndex is not assigned."));
    FCursorDrawCommand = CreateHighlightDrawCommand(
        SearchedCommand(aPage, *FSearchOccurrence, "CreateSingleHighlight"), FSearchOccurrence);
}

void TppTextSearchEngine::ScrollToHighlight(const TppPage& aPage, const TppDrawCommand& aHighlight) const
{
    TppViewer* viewer = GetViewer();
    // The hit's top in pixels at the zoom, from its page's top.
    const auto pixels = [&](int32_t aMMThousandths) {
        // The conversion gives pixels at scale 1; then the zoom is applied and the fraction
        // dropped. 25400 thousandths are one inch, so 96 pixels on a 96 dpi screen and 144 at a
        // scale of 1.5.
        return static_cast<int32_t>(
            std::trunc(ppFromMMThousandths(aMMThousandths, utScreenPixels, pprtVertical) * GetScaleY()));
    };
    const int32_t top = pixels(aHighlight.GetTop());
    const int32_t bottom = pixels(aHighlight.GetTop() + aHighlight.GetHeight());
    if (auto* device = dynamic_cast<TppScrollableScreenDevice*>(viewer->GetScreenDevice())) {
        // The page's corner on the sheet, as clicks find its commands.
        TppPageGrid* grid = device->GetPageGrid();
        const TppPageInfo cell = grid->GetPageInfo(aPage.GetAbsolutePageNo());
        const int32_t pageTop = grid->ScaledRowTop(cell.RowNo);
        const int32_t pageLeft = grid->ScaledColumnLeft(cell.ColumnNo);
        const int32_t left = static_cast<int32_t>(
            std::trunc(ppFromMMThousandths(aHighlight.GetLeft(), utScreenPixels, pprtHorizontal) * GetScaleY()));
        const int32_t right = static_cast<int32_t>(std::trunc(
            ppFromMMThousandths(aHighlight.GetLeft() + aHighlight.GetWidth(), utScreenPixels, pprtHorizontal) *
            GetScaleY()));
        const TppScreenInfo& screen = device->GetPageRenderer()->GetCurrentScreenInfo();
        // A hit in view stays where it is; one out of view comes in with a
        // margin of 5 mm above it (and before it, when it lies aside).
        const bool down = pageTop + top >= screen.PosY && pageTop + bottom <= screen.PosY + viewer->GetViewableHeight();
        const bool across =
            pageLeft + left >= screen.PosX && pageLeft + right <= screen.PosX + viewer->GetViewableWidth();
        if (down && across)
            return;
        const TppScrollablePaintBox* bars = viewer->GetScrollablePaintBox();
        // A direction already in view keeps its position. The inner max holds the upper limit at 0
        // or more, since std::clamp needs a range whose upper end is not below its lower one.
        const int32_t x = across ? screen.PosX
                                 : std::clamp(pageLeft + left - pixels(5000), 0,
                                              std::max(bars->GetHorizontalScrollBar()->GetMax(), 0));
        const int32_t y = down ? screen.PosY
                               : std::clamp(pageTop + top - pixels(5000), 0,
                                            std::max(bars->GetVerticalScrollbar()->GetMax(), 0));
        device->GetPageControl()->SetScrollPosition(x, y);
    } else if (TppScrollBox* box = viewer->GetScrollBox()) {
        TControlScrollBar* bar = box->GetVertScrollBar();
        // In a plain scroll box the page starts at the device's vertical offset, and just the
        // vertical bar is moved, to 0 at the lowest.
        const int32_t pageTop = dynamic_cast<TppGraphicsDevice*>(viewer->GetScreenDevice())->GetOffsetY();
        if (pageTop + top >= bar->GetPosition() && pageTop + bottom <= bar->GetPosition() + box->GetClientHeight())
            return;
        bar->SetPosition(std::max(pageTop + top - pixels(5000), 0));
    }
}
