/*
 * Extends the plain-text page search to rich texts and takes their highlights off again. Each
 * rich-text command is loaded into one offscreen rich edit kept by the engine, and searched only
 * within its own character range. A hit records its command's index on the page, and the erase
 * methods later use that index to find the command on the page on screen. The original colours
 * stored in a hit double as its state: a background of -1 means there is nothing to erase.
 */
#include "report/preview/ppTextSearchRichTextEngine.h"

#include "platform/core/TypInfo.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppRTFEngine.h"
#include "report/foundation/ppRichTxDrwCmd.h"
#include "report/preview/ppPreview.h"
#include "report/preview/ppScreenDevice.h"
#include "report/preview/ppTextSearchHighlighter.h"
#include "report/preview/ppTextSearchPreview.h"
#include "report/preview/ppTextSearchToolbox.h"
#include "report/preview/ppViewr.h"

#include <mutex>

VELMIRA_CLASS_INFO(TppTextSearchRichTextEngine, table) {}

TppTextSearchRichTextEngine::TppTextSearchRichTextEngine(TComponent* aOwner) : TppTextSearchEngine(aOwner) {}

// Defined here rather than in the header, where TppRichEdit is only forward-declared: the
// unique_ptr needs the complete type to delete it.
TppTextSearchRichTextEngine::~TppTextSearchRichTextEngine() = default;

TppRichEdit& TppTextSearchRichTextEngine::GetRichEdit()
{
    // The control is created on first use and emptied on each later call, so the text loaded for
    // one command is gone once the next one asks for it.
    if (!FRichEdit)
        FRichEdit.reset(ppCreateOffscreenRichEdit(nullptr));
    else
        FRichEdit->Clear();
    return *FRichEdit;
}

void TppTextSearchRichTextEngine::BuildSearchOccurrenceList(TppDrawCommand* aDrawCommand, int32_t aIndex,
                                                            TppTextSearchOccurrenceList& aList,
                                                            const QString& aSearchText)
{
    if (dynamic_cast<TppDrawText*>(aDrawCommand))
        inherited::BuildSearchOccurrenceList(aDrawCommand, aIndex, aList, aSearchText);
    else if (auto* richText = dynamic_cast<TppDrawRichText*>(aDrawCommand))
        BuildRichTextSearchOccurrenceList(*richText, aIndex, aList, aSearchText);
}

void TppTextSearchRichTextEngine::BuildRichTextSearchOccurrenceList(TppDrawRichText& aDrawCommand, int32_t aIndex,
                                                                    TppTextSearchOccurrenceList& aList,
                                                                    const QString& aSearchText)
{
    const int32_t start = aDrawCommand.GetStartCharPos();
    const int32_t end = aDrawCommand.GetEndCharPos();
    // The end is exclusive, so a range such as 10 to 11 holds one character and is skipped.
    if (end - start <= 1 || aSearchText.isEmpty())
        return;
    TppRichEdit& richEdit = GetRichEdit();
    try {
        TMemoryStream* stream = aDrawCommand.GetRichTextStream();
        stream->SetPosition(0);
        richEdit.GetLines()->LoadFromStream(*stream);
        stream->SetPosition(0);
    } catch (const Exception& error) {
        throw ESearchEngineError(
            QStringLiteral("TppTextSearchRichTextEngine.BuildRichTextSearchOccurrenceList \r\n") + error.Message());
    }
    TSearchTypes options;
    if (WholeWord())
        options.Include(stWholeWord);
    if (CaseSensitive())
        options.Include(stMatchCase);
    const TppTextSearchToolbox& toolbox = TppTextSearchToolboxRegistry::GetToolboxPlugin();
    // Positions count from the start of the loaded text, not from the start of the range; -1 means
    // no hit.
    int32_t found = toolbox.SearchRichText(richEdit, aSearchText, start, end - start, options);
    for (int32_t occurrenceIndex = 0; found != -1 && !GetCancelled(); ++occurrenceIndex) {
        auto occurrence = std::make_unique<TppTextSearchOccurrence>();
        occurrence->SetLineNumber(0);
        occurrence->SetOccurrenceIndex(occurrenceIndex);
        occurrence->SetStartCharPosition(found);
        occurrence->SetDrawCommandIndex(aIndex);
        occurrence->SetTop(aDrawCommand.GetTop());
        // Gives the hits of one command distinct, rising lefts even where their tops are equal:
        // with a left of 100 they get 101, 102, 103.
        occurrence->SetLeft(aDrawCommand.GetLeft() + occurrenceIndex + 1);
        aList.push_back(std::move(occurrence));
        // Resumes behind the whole hit, so hits never overlap: "aa" in a range 0 to 4 holding
        // "aaaa" is found at 0 and 2, then next equals end and the loop stops.
        const int32_t next = found + int32_t(aSearchText.size());
        found = next < end ? toolbox.SearchRichText(richEdit, aSearchText, next, end - next, options) : -1;
        SendSearchPageAdded();
    }
    SendSearchPageAdded();
    // After a cancel the hits found so far stay in the list, all with the command's own top.
    if (!GetCancelled())
        DistributeOccurrenceTops(aList, aDrawCommand.GetTop(), aDrawCommand.GetHeight());
}

void TppTextSearchRichTextEngine::DistributeOccurrenceTops(TppTextSearchOccurrenceList& aList, int32_t aTop,
                                                           int32_t aHeight)
{
    const int32_t count = static_cast<int32_t>(aList.size());
    if (count < 2)
        return;
    // Whole-number division: a height of 100 with 3 hits steps by 33, giving offsets 0, 33 and 66.
    // With fewer units of height than hits the step is 0 and the tops stay equal.
    for (int32_t index = 0; index < count; ++index)
        aList[size_t(index)]->SetTop(aTop + index * (aHeight / count));
}

TppDrawRichText* TppTextSearchRichTextEngine::HighlightedRichText(const TppTextSearchOccurrence* aOccurrence) const
{
    TppViewer* viewer = GetViewer();
    TppPage* page = viewer ? viewer->GetCurrentPage() : nullptr;
    // A command index means something only on the page it was recorded for, so the page on screen
    // must be the search list's current one.
    if (!aOccurrence || !page || page->GetAbsolutePageNo() != GetPageSearchList().CurrentPageNo() ||
        aOccurrence->GetOriginalBackgroundColor() == -1)
        return nullptr;
    const int32_t index = aOccurrence->GetDrawCommandIndex();
    if (index < 0 || index >= page->GetDrawCommandCount())
        return nullptr;
    // Yields null for a plain draw text, whose highlight the callers here then leave alone.
    return dynamic_cast<TppDrawRichText*>(page->GetDrawCommandForIndex(index));
}

bool TppTextSearchRichTextEngine::EraseRichTextHighlight(TppDrawRichText& aDrawCommand,
                                                         TppTextSearchOccurrence& aOccurrence)
{
    try {
        PreparedHighlighter(aDrawCommand).EraseHighlight(&aDrawCommand, &aOccurrence, GetCanvas(), GetSearchText());
    } catch (const ERichTextHighlightError&) {
        // The text keeps the highlight colours: its page is drawn again from
        // the report's own copy.
        TppViewer* viewer = GetViewer();
        if (viewer && viewer->GetCurrentPage())
            viewer->GetScreenDevice()->GotoPage(viewer->GetCurrentPage()->GetAbsolutePageNo());
        return false;
    }
    // Erased: a second erase must not put the highlight colours back, which
    // the recorded colours now are.
    aOccurrence.SetOriginalBackgroundColor(-1);
    aOccurrence.SetOriginalTextColor(-1);
    DrawOnViewer(&aDrawCommand);
    return true;
}

void TppTextSearchRichTextEngine::EraseCurrentRichTextHighlight()
{
    // With all hits highlighted, moving to another hit must leave the one behind it coloured.
    if (ShowAll())
        return;
    TppTextSearchOccurrence* occurrence = GetSearchOccurrence();
    if (TppDrawRichText* richText = HighlightedRichText(occurrence))
        EraseRichTextHighlight(*richText, *occurrence);
}

void TppTextSearchRichTextEngine::EraseHighlights()
{
    inherited::EraseHighlights();
    if (!ShowAll()) {
        EraseCurrentRichTextHighlight();
        return;
    }
    const TppTextSearchPage* searchPage = GetPageSearchList().GetCurrentTextSearchPage();
    for (int32_t index = 0; searchPage && index < searchPage->OccurrenceCount(); ++index) {
        TppTextSearchOccurrence* occurrence = searchPage->GetOccurrenceForIndex(index);
        // A failed erase has already sent the viewer to the page again, so the loop ends instead
        // of erasing the remaining hits one by one.
        if (TppDrawRichText* richText = HighlightedRichText(occurrence))
            if (!EraseRichTextHighlight(*richText, *occurrence))
                return;
    }
}

void ppRegisterTextSearchEngines()
{
    static std::once_flag once;
    // Later calls do nothing, and concurrent ones wait for the first to finish. If a registration
    // throws, the flag stays unset and the next call runs them all again.
    std::call_once(once, [] {
        ppRegisterTextSearchToolbox();
        ppRegisterTextSearchHighlighters();
        TppTextSearchEngineRegistry::Register(TppTextSearchRichTextEngine::ClassInfo(),
                                              TppTextSearchRichTextEngine::Description());
        TppPreviewPlugIn::RegisterSearchClass(TppTextSearchPreview::ClassInfo());
    });
}
